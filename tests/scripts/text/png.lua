-- Fonts cut from a PNG strip of three glyphs (widths 2, 3 and 3; heights 4, 6 and 4).
-- pack: strip3.png
-- log: The 3 glyphs font '1' was loaded from strip3.png
-- log: png ok
assert(newfnt("strip3.png", "abc") == "1", "automatic name")
font("1")
assert(fntspec("charcount") == 3, "three glyphs")
assert(fntspec("space") == 3 and fntspec("h") == 8, "metrics")
assert(strwidth("abcz") == 3 + 4 + 4 + 3, "advances")
assert(newfnt("strip3.png", "abc", 600) == "2", "at an address")
assert(newfnt("strip3.png", "a", "n") == "n", "named, fewer characters than glyphs")
font("n")
assert(fntspec("charcount") == 1, "one glyph")
assert(newfnt("strip3.png", "\u{65e5}\u{672c}\u{8a9e}", "w", -1) == "w", "wide characters")
font("w")
assert(strwidth("\u{65e5}\u{672c}\u{8a9e}") == 11, "wide glyphs")
log("png ok")
stop()
