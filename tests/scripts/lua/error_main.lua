-- A runtime error in the main chunk stops the game; _init is not called.
-- err: main chunk failed
-- crash-log
-- no-log: init
function _init() log("init") end
error("main chunk failed")
