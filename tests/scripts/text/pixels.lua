-- Text on a surface: pixels, the colour that stays, the camera, the clip and word-wrapped boxes.
-- log: pixels ok
local function blank(w, h, name)
  assert(newsrf("h" .. w .. ":" .. ("0"):rep(w * h), name) == name, "surface " .. name)
  target(name)
end

-- "I" in colour 7 (second colour 8) at 1, 1.
blank(7, 10, "p")
assert(print("I", 1, 1, 0x0807) == 7, "one glyph")
local want = "0000000" .. "0000000" .. "0077700" .. ("0007000"):rep(5) .. "0077700" .. "0000000"
assert(expsrf() == "h7:" .. want, "pixels: " .. expsrf())
-- The colour stays current; the draw map applies.
blank(7, 10, "p")
pal(7, 9)
print("-", 1, 0)
assert(pget(3, 4) == 9, "colour kept, through the draw map")
pal()

-- The camera moves the text, not the result.
blank(48, 32, "s")
camera(5, 0)
assert(print("HELLO", 10, 20) == 40, "result in the caller's coordinates")
camera()
assert(pget(5, 22) == 7 and pget(4, 22) == 0, "H drawn at target x 5")

-- Drawing stops at the clip's right edge.
clip(0, 0, 30, 32)
assert(print("HELLOWORLD", 0, 0) == 30, "stopped at the first glyph past the clip")
clip()

-- Word-wrapped boxes.
assert(bprint("hello world", 0, 5, 40) == 29, "two lines")
assert(bprint("hello world", 0, 5, 40, 3) == 29, "with a colour")
assert(bprint("hello\n", 0, 0, 100) == 12, "a newline at the end adds no line")
assert(bprint("hello\n\nworld", 0, 0, 100) == 36, "two newlines give an empty line")
assert(bprint("abc", 0, 0, 0) == 36, "a box of width 0 still ends")
assert(bprint("abcdefghij", 0, 0, 20) == 36, "a long word is cut")
assert(bprint("hello", 60, 0, 10) == 0, "a box outside the clip")
assert(bprint("aaaaa bbbbb", 0, 0, 30) == 24, "a word that fills the box leaves no empty line")
assert(bprint("aaaaa bbbbb", 0, 0, 61) == 24, "the last word wraps")
clip(0, 0, 48, 13)
assert(bprint("a b c d", 0, 0, 12) == 12, "stops at the clip's bottom")
log("pixels ok")
stop()
