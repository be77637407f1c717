-- The guide's GIF example records every frame; the test writes the file as the key would.
-- pack: clip modules/clip.lua
-- file: clip_000.gif
-- log: guide clip ok
require("clip")

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames == 10 then
    assert(giflen() == 10, "ten frames held: " .. giflen())
    endgif(namefind("clip_", ".gif"), 2)
    local head = file("clip_000.gif") -- read up to its first zero byte
    assert(head and sub(head, 1, 6) == "GIF89a", "a GIF file")
    log("guide clip ok")
    stop()
  end
end
