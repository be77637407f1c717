-- abort inside _shutdown (during the program's shutdown) exits 1 once, without calling _shutdown
-- again. The game is still running at shutdown: a required script's stop asks to quit, resume
-- marks the game running again.
-- pack: stopper modules/stopper.lua
-- exit: 1
-- log: shutdown
-- abort: bye
-- count: 1 shutdown
function _update()
  require("stopper")
  resume()
end
function _shutdown()
  log("shutdown")
  abort("bye")
end
