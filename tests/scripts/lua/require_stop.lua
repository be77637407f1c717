-- stop inside a required script ends only that script; resume marks the game running again, but
-- the quit request of the stop stays, so the program ends after this frame with the game running
-- (its _shutdown is called). step while no game runs only steps the collector.
-- pack: stopper modules/stopper.lua
-- log: update
-- log: stopper runs
-- log: after require
-- log: draw
-- log: shutdown
-- no-log: stopper goes on
-- count: 1 update
function _update()
  log("update")
  local r = {require("stopper")}
  assert(#r == 0, "require of a stopped script gives nothing")
  log("after require")
  step()  -- no game runs: no _update here
  resume()
end
function _draw() log("draw") end
function _shutdown() log("shutdown") end
