-- main.lua: keeps the last three seconds as a GIF, written when F2 is pressed.
local n = 0

function _init()
  newwin("clip", 128, 96, 3)
  defbtn("save", 0, "k:f2")
  newgif(128, 96, 90)        -- hold the last 90 frames of 128 x 96 pixels
end

function _update()
  n = n + 1
  if btnp("save") then
    local name = namefind("clip_", ".gif") -- clip_000.gif, then clip_001.gif, ...
    endgif(name, 2)                        -- each pixel 2 x 2 in the file
    log("saved " .. name)
  end
end

function _draw()
  cls(1)
  circfill(64 + cos(n / 60) * 30, 48 + sin(n / 60) * 30, 6, 21)
  gifframe()                 -- record this frame
end
