-- main.lua: F12 saves a screenshot; F2 saves the last three seconds as a GIF.
local n = 0

function _init()
  newwin("clip", 128, 96, 3)
  controls("shot > k:f12\nclip > k:f2")
  newgif(128, 96, 90)        -- hold the last 90 frames of 128 x 96 pixels
end

function _update()
  n = n + 1
  if btnp("shot") then
    srfshot(namefind("shot_", ".png"), 2) -- shot_000.png, shot_001.png, ...; twice the size
  end
  if btnp("clip") then
    endgif(namefind("clip_", ".gif"), 2)  -- clip_000.gif, ...; each pixel 2 x 2
  end
end

function _draw()
  cls(1)
  circfill(64 + cos(n / 60) * 30, 48 + sin(n / 60) * 30, 6, 21)
  gifframe()                 -- record this frame
end
