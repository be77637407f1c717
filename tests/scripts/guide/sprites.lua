-- The guide's sprite example loads its PNG sheet from the packed data and draws plain, mirrored,
-- scaled and turned sprites; black pixels of the sheet stay transparent.
-- pack: sprites modules/sprites.lua
-- pack: gfx/sheet.png ../../../examples/guide/gfx/sheet.png
-- log: guide sprites ok
require("sprites")

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames < 3 then return end
  assert(spritesheet() == "sheet", "the sheet is set")
  local w, h = srfsize("sheet")
  assert(w == 16 and h == 8, "the sheet is 16 x 8")
  -- Hero row 2 is ".3b33b3.": white, blue eye, white, white, blue eye, white.
  assert(sget(1, 2) == 33 and sget(2, 2) == 11, "PNG colours became palette indices")
  assert(pget(62, 22) == 11 and pget(61, 22) == 33, "the hero at 60, 20")
  -- Mirrored: column 2 shows column 5 and the other way round; row 6 is "b.bbbb.b".
  assert(pget(20, 26) == 11 and pget(21, 26) == 5, "the mirrored hero keeps transparency")
  -- Scaled three times: the eye at sheet pixel (2, 2) lands near 96..98, 16..18; the sheet's
  -- transparent corner leaves the background.
  assert(pget(97, 17) == 11 and pget(98, 18) == 11 and pget(90, 10) == 5, "the scaled hero")
  assert(pget(0, 0) == 5, "the background")
  log("guide sprites ok")
  stop()
end
