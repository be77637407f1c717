-- The guide's screenshot and GIF example records every frame; the test saves both files as the
-- keys would and reads their signatures.
-- pack: clip modules/clip.lua
-- file: clip_000.gif shot_000.png
-- log: Saved srfshot at shot_000.png
-- log: guide clip ok
require("clip")

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames == 10 then
    assert(giflen() == 10, "ten frames held: " .. giflen())
    endgif(namefind("clip_", ".gif"), 2)
    srfshot(namefind("shot_", ".png"), 2)
    -- file() reads up to the first zero byte, which is enough for the signatures.
    assert(sub(file("clip_000.gif") or "", 1, 6) == "GIF89a", "a GIF file")
    assert(sub(file("shot_000.png") or "", 1, 8) == "\137PNG\r\n\26\n", "a PNG file")
    log("guide clip ok")
    stop()
  end
end
