-- main.lua: a hero moved with named buttons, from the keyboard or a controller.
local x, y = 60, 44

function _init()
  newwin("input", 128, 96, 4)
  newsrf("gfx/sheet.png", "sheet")
  spritesheet("sheet")
  -- One line per button: its name, ">", then every input that works it.
  controls([[
    left  > k:left,  k:a, c:dpad:left,  c:lstick:left
    right > k:right, k:d, c:dpad:right, c:lstick:right
    up    > k:up,    k:w, c:dpad:up,    c:lstick:up
    down  > k:down,  k:s, c:dpad:down,  c:lstick:down
    jump  > k:space, c:a
    quit  > k:escape, c:back
  ]])
end

function _update()
  -- btnv is 1 for a key and 0 to 1 for how far a stick is pushed.
  if btn("left") then x = x - btnv("left") end
  if btn("right") then x = x + btnv("right") end
  if btn("up") then y = y - btnv("up") end
  if btn("down") then y = y + btnv("down") end
  if btnp("jump") then y = y - 8 end -- once per press, not while held
  if btnp("quit") then quit() end
end

function _draw()
  cls(1)
  spr(0, x, y)
end
