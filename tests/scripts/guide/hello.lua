-- The guide's first game runs: its window opens, the ball moves and is drawn with the text, and
-- the game ends cleanly once stopped.
-- pack: hello modules/hello.lua
-- log: Created new window 'hello'.
-- log: guide hello ok
require("hello")

-- Counts how often each colour covers the screen.
local function census()
  local seen = {}
  local w, h = srfsize()
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      local c = pget(x, y)
      seen[c] = (seen[c] or 0) + 1
    end
  end
  return seen
end

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames == 20 then
    local seen = census()
    local w, h = srfsize()
    assert(w == 160 and h == 120, "the screen is 160 x 120")
    assert(winspec("smode") == "intscale", "the default screen mode")
    -- A disc of radius 4 covers about 50 pixels; the text some dozens.
    assert((seen[21] or 0) >= 40 and seen[21] <= 81, "the ball is drawn: " .. tostr(seen[21]))
    assert((seen[33] or 0) >= 40, "the text is drawn")
    assert(pget(0, 119) == 1, "the background")
    -- The ball started at 40, 30 and moved one pixel a frame down and right.
    assert(pget(40 + 20, 30 + 20) == 21, "the ball's centre")
    log("guide hello ok")
    stop()
  end
end
