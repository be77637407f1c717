-- An error in the main chunk after reset(): the error stops the game and wins over the queued
-- reset, so its quit request stands and the program ends on its own.
-- err: boom
-- crash-log
-- count: 1 Quitting required.
-- no-log: shutdown
-- log: main loop exit
-- timeout: 20
function _shutdown() log("shutdown") end
reset()
error("boom", 0)
