-- stop() in _update ends it: no _draw, no report, no crash log; a stopped game's _shutdown is not
-- called at the end of the program.
-- log: update
-- no-log: after
-- no-log: draw
-- no-log: shutdown
function _update()
  log("update")
  stop()
  log("after")
end
function _draw() log("draw") end
function _shutdown() log("shutdown") end
