-- The guide's font example: the default font's y is the top of its line, a TrueType font's y is
-- its baseline, print returns the x after the text and bprint wraps.
-- pack: fonts modules/fonts.lua
-- pack: fonts/sans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
-- log: The 5879 glyphs font 'sans' was loaded from fonts/sans.ttf
-- log: guide fonts ok
require("fonts")

-- The rows in which colour c appears inside the box x0..x1, y0..y1.
local function rows(c, x0, y0, x1, y1)
  local top, bottom = nil, nil
  for y = y0, y1 do
    for x = x0, x1 do
      if pget(x, y) == c then
        top = top or y
        bottom = y
      end
    end
  end
  return top, bottom
end

local game_draw = _draw
function _draw()
  game_draw()
  font()
  assert(print("score ", 4, 4, 33) == 4 + strwidth("score "), "print returns the x after the text")
  -- Default font: "score" has no capitals; its letters fill rows 3 to 7 below y = 4.
  local top, bottom = rows(33, 4, 0, 30, 30)
  assert(top == 7 and bottom == 11, "default font lines: " .. tostr(top) .. " " .. tostr(bottom))
  -- TrueType: "Hello" printed at y = 12 lies above row 12, its capitals about 9 pixels tall.
  top, bottom = rows(21, 100, 0, 159, 30)
  assert(top >= 1 and top <= 4 and bottom == 11, "baseline at y: " .. tostr(top) .. " " .. tostr(bottom))
  -- bprint wrapped the text over several lines of 12 pixels.
  top, bottom = rows(25, 0, 18, 159, 60)
  assert(bottom - top >= 24, "bprint wrapped: " .. tostr(top) .. " " .. tostr(bottom))
  log("guide fonts ok")
  stop()
end
