-- run() inside _update returns at once: the rest of _update and _draw run in that frame; at the
-- start of the next frame the engine is reset and the main script named by load runs, with its
-- _init and then its _update in that same frame. Two requests give one run.
-- pack: second.lua modules/second.lua
-- log: Running...
-- log: main chunk
-- log: init
-- log: update
-- log: after run
-- log: draw
-- log: Running...
-- log: second main
-- log: second init
-- log: second update
-- count: 2 Running...
-- count: 1 update
-- no-log: shutdown
log("main chunk")
function _init() log("init") end
function _update()
  log("update")
  load("second.lua")
  run()
  run()
  log("after run")
end
function _draw() log("draw") end
-- A run does not call the old game's _shutdown.
function _shutdown() log("shutdown") end
