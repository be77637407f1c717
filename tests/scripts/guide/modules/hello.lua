-- main.lua: a ball that bounces around the screen.
local x, y, dx, dy = 40, 30, 1, 1
local frames_left = tonum(EXE_ARGS[1]) -- "bramo 300": end after 300 frames; "bramo": run on

function _init()
  newwin("hello", 160, 120, 4)  -- 160 x 120 game pixels, each 4 x 4 on the desktop
end

function _update()
  x, y = x + dx, y + dy
  if x < 4 or x > 155 then dx = -dx end
  if y < 4 or y > 115 then dy = -dy end
  if frames_left then
    frames_left = frames_left - 1
    if frames_left <= 0 then stop() end -- ends the game, without an error
  end
end

function _draw()
  cls(1)                          -- dark purple background
  circfill(x, y, 4, 21)           -- a yellow ball
  print("hello, bramo", 4, 4, 33) -- white text
end
