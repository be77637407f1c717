-- main.lua: sprites from a PNG spritesheet.
local coins = {}

function _init()
  newwin("sprites", 128, 96, 4)
  newsrf("gfx/sheet.png", "sheet") -- load the PNG as a surface named "sheet"
  spritesheet("sheet")             -- draw sprites from it, in 8 x 8 cells
  for i = 1, 6 do
    add(coins, {x = 8 + i * 14, y = 60, phase = i / 6})
  end
end

function _draw()
  cls(5)
  spr(0, 60, 20)                     -- sprite 0: the hero, at its own size
  spr(0, 20, 20, 1, 1, true)         -- the same, mirrored
  sspr(0, 0, 8, 8, 90, 10, 24, 24)   -- sheet pixels 0..7 scaled to 24 x 24
  for c in all(coins) do
    aspr(1, c.x, c.y, t() + c.phase) -- sprite 1: a coin, turning
  end
end
