-- Drawing through the real program without a window: everything lands on the 1x1 placeholder
-- surface, whose single pixel scripts read back with pget.
-- warn: Attempt to draw from inexistent spritesheet.
-- warn: Attempting to draw from inexistant spritesheet.
-- warn: sprgrid(w,h) arguments cannot be 0.
-- log: drawing ok

-- Colours passed to a primitive stay current.
cls(3)
assert(pget(0, 0) == 3, "cls")
cls()
assert(pget(0, 0) == 0, "cls() clears to 0")
rectfill(0, 0, 9, 9, 12)
cls()
pset(0, 0)
assert(pget(0, 0) == 12, "the colour of rectfill stays current")
circfill(0, 0, 2.5, 4)
assert(pget(0, 0) == 4, "circfill")
line(-5, -5, 5, 5, 6)
assert(pget(0, 0) == 6, "line through the pixel")
trifill(-3, -3, 3, -3, 0, 4, 7)
assert(pget(0, 0) == 7, "trifill")

-- Camera and clip.
camera(1, 1)
pset(1, 1, 9)
assert(pget(1, 1) == 9 and pget(0, 0) == 0, "camera")
camera()
clip(1, 1, 1, 1)
pset(0, 0, 2)
assert(pget(0, 0) == 0, "outside the clip: nothing drawn and 0 read")
clip()
assert(pget(0, 0) == 9, "clip() restores the whole target")

-- Fill patterns: bit 0 is the pixel at (0, 0).
color(0x0807)
fillp(0x0001)
pset(0, 0)
assert(pget(0, 0) == 8, "two-colour pattern draws the second colour")
fillp(0x0001, true)
pset(0, 0, 5)
assert(pget(0, 0) == 8, "transparent pattern leaves the pixel")
fillp()
pset(0, 0, 5)
assert(pget(0, 0) == 5, "fillp() is solid again")

-- Colour maps.
pal(3, 10)
pset(0, 0, 3)
assert(pget(0, 0) == 10, "draw map")
pal({[3] = 11})
pset(0, 0, 3)
assert(pget(0, 0) == 11, "draw map from a table")
pal({[3] = 2}, true)
pset(0, 0, 3)
assert(pget(0, 0) == 11, "screen map leaves drawing alone")
pal()
pset(0, 0, 3)
assert(pget(0, 0) == 3, "pal() resets")

-- Sprites without a sheet warn and draw nothing; sheet pixels read 0.
assert(spritesheet() == nil, "no sheet")
assert(sget(0, 0) == 0, "sget without a sheet")
spr(0, 0, 0)
spr(0, 0, 0, 1, 1, true)
sprgrid(0, 8)
sprgrid()

-- Extreme arguments are converted, never fatal.
pset(1e300, -1e300, 1)
circfill(0, 0, 1 / 0, 1)
circ(0, 0, 0 / 0, 1)
line(-2147483648, 0, 2147483647, 0, 1)
aspr(0, 0, 0, 0 / 0)
target(nil)
assert(pget(0, 0) == 1, "the huge disc covers the pixel")

log("drawing ok")
stop()
