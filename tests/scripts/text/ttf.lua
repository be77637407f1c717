-- TrueType and OpenType fonts from the project data and from the disk.
-- pack: mono.ttf /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
-- pack: mono.otf /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
-- log: ttf ok
assert(newfnt("mono.ttf", 8) == "", "no name given: the empty name")
font("")
assert(fntspec("h") == 8, "line height is the pixel size")
local n = fntspec("charcount")
assert(n > 1000, "many glyphs")
assert(newfnt("mono.otf", 16, "m") == "m", "an .otf name")
font("m")
assert(fntspec("h") == 16 and fntspec("charcount") == n, "the same face")
assert(strwidth("abc") == 3 * fntspec("space"), "monospaced")
assert(print("abc", 4, 4) == 4 + 3 * fntspec("space"), "printed")
assert(newfnt("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, "disk", 7) == "disk", "from the disk")
log("ttf ok")
stop()
