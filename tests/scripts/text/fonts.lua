-- Fonts from spec strings: automatic names, selection, settings through fntspec, export, deletion.
-- log: The 0 glyphs font '1' was created.
-- log: The 0 glyphs font '2' was created.
-- warn: Font 'a' already exists, deleting it.
-- log: Deleted font 'default'.
-- log: The 95 glyphs font 'default' was created.
-- log: fonts ok
assert(newfnt("5|") == "1", "automatic name")
assert(newfnt("5|", 100) == "2", "automatic name with an address")
assert(newfnt("7|", "a") == "a", "named")
assert(newfnt("7|41=0101000|01", "a", -1) == "a", "replaced")

font("a")
assert(fntspec("name") == "a", "selected")
assert(fntspec("charcount") == 1, "one glyph")
assert(fntspec("space") == 8, "space field 7")
fntspec("space", 300)
assert(fntspec("space") == 44, "space kept in 8 bits")
fntspec("h", 20)
assert(fntspec("h") == 20, "line height")
fntspec("dy", -2.9)
assert(fntspec("dy") == -2, "dy truncated")
fntspec("name", 1)
fntspec("charcount", 7)
fntspec("bogus", 3)
assert(fntspec("name") == "a" and fntspec("charcount") == 1, "no setter for name or charcount")
assert(fntspec("bogus") == nil, "an unknown word gives nothing")
assert(expfnt() == "2B|41=0101000|01", "export: " .. expfnt())
assert(strwidth("AB") == 2 + 44, "a missing glyph takes the space advance")

font()
assert(fntspec("name") == "default", "font() selects the default")
assert(strwidth("HELLO") == 30, "built-in font advances 6")
assert(#expfnt() == 2181, "the built-in font's export")
assert(newfnt(expfnt(), "copy") == "copy", "export reads back")
font("copy")
assert(fntspec("charcount") == 95 and fntspec("h") == 12 and fntspec("space") == 6, "same metrics")

-- Deleting the default font builds it again, and records using it follow.
font("default")
delfnt("default")
assert(fntspec("name") == "default" and fntspec("charcount") == 95, "default rebuilt")
log("fonts ok")
stop()
