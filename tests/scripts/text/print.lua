-- print and strwidth: argument forms, the text rules and UTF-8 text. Every line here lies below
-- the clip of the 1 x 1 placeholder target, so print only measures and returns x + the width.
-- log: print ok
assert(print() == nil, "print() gives nothing")
assert(print("hello") == nil, "print(t) goes to the console and gives nothing")
assert(print("hello", 10, 20) == 40, "end of the text")
assert(print(nil, 0, 20) == 30, "[nil]")
assert(print(true, 0, 20) == 24, "true")
assert(print(12.5, 0, 20) == 24, "12.5")
assert(print({}, 0, 20) == 42, "[table]")
assert(print("\u{e9}t\u{e9}", 0, 20) == 18, "one character per code point")
assert(print("hello", 0, 20, 0x0807) == 30, "with a colour")

assert(bprint(true, 0, 0, 50) == 0, "bprint reads a non-text as the empty text")
assert(bprint() == 0, "no arguments")
assert(bprint("hello", 3, 20, 40) == 20, "a box below the clip")

assert(strwidth("") == 0, "empty")
assert(strwidth(123) == 18, "a number's text")
assert(strwidth("\u{65e5}\u{672c}") == 12, "wide characters without glyphs")
assert(strwidth("\255\254") == 12, "malformed bytes become replacement characters")
log("print ok")
stop()
