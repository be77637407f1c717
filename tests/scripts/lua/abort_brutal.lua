-- abort_brutal ends the process at once (SIGABRT): no shutdown, no _shutdown, no log line.
-- exit: 134
-- log: before
-- no-log: shutdown
-- no-log: Initiating shutdown.
function _shutdown() log("shutdown") end
log("before")
abort_brutal()
