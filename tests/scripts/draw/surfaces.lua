-- Drawing into registered surfaces through the real program, read back as their text form;
-- sprites from a sheet made from text; the sheet deleted under the record.
-- warn: Attempt to draw from inexistent spritesheet.
-- log: surfaces ok
local function eq(have, want, what)
  assert(have == want, what .. ":\n got  " .. tostr(have) .. "\n want " .. tostr(want))
end
-- The text form of a picture given as rows of hex digits.
local function text(rows)
  local s = ""
  for _, r in ipairs(rows) do s = s .. r end
  return "h" .. #rows[1] .. ":" .. s
end

newsrf(7, 7, "canvas")
target("canvas")

cls()
circfill(3, 3, 3, 1)
eq(expsrf(), text({"0111110", "1111111", "1111111", "1111111", "1111111", "1111111", "0111110"}), "disc of radius 3")

cls()
circ(3, 3, 1.5, 2)
line(0, 6, 6, 0, 3)
eq(expsrf(), text({"0000003", "0022030", "0200300", "0203200", "0032000", "0300000", "3000000"}), "circle and line")

cls()
color(0x0C07)
fillp(0x0001)
camera(-1, 0)
rectfill(-1, 0, 5, 6)
camera()
fillp()
eq(expsrf(), text({"C777C77", "7777777", "7777777", "7777777", "C777C77", "7777777", "7777777"}), "pattern pinned to the target")

cls()
clip(1, 1, 5, 5)
trifill(-10, -10, 20, -10, -10, 20, 4)
clip()
eq(expsrf(), text({"0000000", "0444440", "0444440", "0444440", "0444440", "0444440", "0000000"}), "triangle cut by the clip")

-- A sheet of two 2 x 2 cells; colour 0 is transparent in sprites.
newsrf("h4:12340560", "sheet")
spritesheet("sheet")
sprgrid(2, 2)
eq(sget(1, 1), 5, "sget")
cls(9)
spr(0, 0, 0)
spr(1, 3, 0)
spr(0, 0, 3, 2, 1, true, false)
sspr(0, 0, 2, 2, 3, 3, 4, -4)
aspr(0, 1, 5, 0.25)
eq(expsrf(), text({"1293455", "9596955", "9991122", "4321122", "9159999", "5299999", "9999999"}), "sprites")

pal(3, 8)
palt(0, false)
cls()
spr(1, 0, 0)
eq(expsrf(), text({"8400000", "6000000", "0000000", "0000000", "0000000", "0000000", "0000000"}), "draw map and opaque 0")
pal()

-- Deleting the sheet leaves the record without one.
delsrf("sheet")
eq(spritesheet(), nil, "sheet gone")
spr(0, 0, 0)

log("surfaces ok")
stop()
