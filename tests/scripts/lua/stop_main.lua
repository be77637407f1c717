-- stop() in the main chunk ends it without a report; _init is not called.
-- log: before
-- no-log: after
-- no-log: init
log("before")
stop()
log("after")
function _init() log("init") end
