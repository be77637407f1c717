-- An error inside a required script is reported with its traceback and unwinds the caller.
-- pack: boom modules/boom.lua
-- err: module exploded
-- crash-log
-- no-log: not reached
-- no-log: draw
function _update()
  require("boom")
  log("not reached")
end
function _draw() log("draw") end
