-- A script that raises the stop sentinel itself ends its callback silently and the game goes on.
-- log: frame 1
-- log: frame 2
-- no-log: after sentinel
local frame = 0
function _update()
  frame = frame + 1
  log("frame " .. frame)
  if frame == 1 then
    error("STOP_5709_STOP", 0)
    log("after sentinel")
  end
  stop()
end
