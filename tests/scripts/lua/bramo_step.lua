-- bramo_step inside a script runs a whole frame step there, but a pending run waits for the frame
-- step of the main loop.
-- pack: second.lua modules/second.lua
-- log: update
-- log: draw
-- log: after step
-- log: Running...
-- log: second main
-- count: 2 Running...
-- count: 1 update
function _init()
  load("second.lua")
  run()
  bramo_step()
  log("after step")
end
function _update() log("update") end
function _draw() log("draw") end
