-- assert passes on anything but nil and false; a failure runs the whole shutdown (the running
-- game's _shutdown too) and exits 1 with "ABORT Assert Failed: " and the message.
-- exit: 1
-- abort: Assert Failed: 
-- log: shutdown
-- log: All systems shut down.
-- no-log: not reached
assert(true)
assert(0, "zero is true")
assert("", "the empty text is true")
function _shutdown() log("shutdown") end
function _init()
  assert(false)
  log("not reached")
end
