-- What print and bprint return where drawing is cut: print stops once the x after a character
-- lies past the clip's right edge, bprint counts lines only down to the clip's bottom edge and
-- gives its own y for a box below or beside the clip; lines above the clip are counted, so a box
-- far above the target measures wrapped text. strwidth counts a line feed as a character the font
-- lacks.
-- log: measure edges ok
local function eq(got, want, what)
  assert(got == want, what .. ": " .. tostr(got) .. " instead of " .. tostr(want))
end

-- Before any window the target is the 1 x 1 placeholder.
eq(print(nil, 0, 0), 6, "print on the placeholder stops after the first character")
eq(bprint("hello world", 0, 0, 30), 0, "bprint on the placeholder")
eq(bprint("hello world", 0, -1000, 30), -976, "bprint above the placeholder measures its two lines")

eq(strwidth("a\nbc"), 24, "a line feed is measured")
fntspec("space", 10)
eq(strwidth("a\nbc"), 28, "a line feed is measured as a character the font lacks")
fntspec("space", 6)

target(newsrf(64, 40))   -- a 64 x 40 target: its clip is the whole surface
eq(print("abcdefghij", 40, 0), 64, "print stops at the clip's right edge")
eq(print("abcdefghij", 0, 0), 60, "a line that fits")
eq(print("abc", 70, 0), 88, "a line right of the clip is measured whole")
eq(print("abc", 0, 100), 18, "a line below the clip is measured whole")
camera(10, 0)
eq(print("abcdefghij", 40, 0), 76, "the edge seen through the camera")
camera()
clip(0, 0, 30, 40)
eq(print("abcdefghij", 0, 0), 30, "the edge of a smaller clip")
clip()

local s = "hello world foo bar baz"   -- five lines: hello and world fill the box, no two others fit
eq(bprint(s, 0, -1000, 30), -940, "five lines above the clip")
eq(bprint(s, 0, 0, 30), 48, "the fifth line starts below the clip")
eq(bprint(s, 0, 30, 30), 42, "counting ends at the first line below the clip")
eq(bprint(s, 0, 38, 30), 50, "the first line starts inside the clip")
eq(bprint(s, 0, 39, 30), 39, "the first line's top row is below the clip")
eq(bprint(s, 0, 1000, 30), 1000, "a box far below the clip")
eq(bprint(s, 70, 0, 30), 0, "a box right of the clip")
eq(bprint(s, -100, 5, 30), 5, "a box left of the clip")
eq(bprint("line one\nline two\n\nfour", 0, -100000, 60) + 100000, 48, "line feeds above the clip")
log("measure edges ok")
stop()
