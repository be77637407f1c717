-- abort inside _update with a _shutdown that fails: the failure is reported once and the shutdown
-- goes on to the end, instead of unwinding back into the script; the program exits 1.
-- exit: 1
-- abort: bye
-- log: shutdown
-- err: in shutdown
-- crash-log
-- log: All systems shut down.
-- count: 1 Initiating shutdown.
-- no-log: main loop exit
function _update() abort("bye") end
function _shutdown()
  log("shutdown")
  error("in shutdown")
end
