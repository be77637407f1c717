-- The manual is not loaded in the runtime: every query answers as for an empty manual, and
-- mantxt writes the header, intro and changelog heading only.
-- file: manual.txt
-- log: Successfully wrote 'manual.txt'.
assert(help() == nil, "help returns nothing")
local overview = man()
assert(overview:sub(1, 19) == "  Welcome to BRAMO!", "overview starts with the intro")
assert(overview:sub(-35) == "These are the existing categories:\n", "overview ends with the usage text")
assert(man("spr") == "spr is not a known function or category.", "unknown name")
assert(man(12) == "12 is not a known function or category.", "a number is looked up as its text")
assert(man(true) == " is not a known function or category.", "a boolean is the empty name")
assert(man({}, "ignored") == " is not a known function or category.", "a table is the empty name")
assert(man(nil) == " is not a known function or category.", "nil is the empty name")
assert(changelog() == "", "empty changelog")
mantxt()
local text = file("manual.txt")
assert(text:sub(1, 13) == "BRAMO v0.0.6\n", "header line")
local heading = "\n\n-------------------------------\n\tVersion Changelog\n- - - - - - - - - - - - - - - -\n\n"
assert(text:sub(-#heading) == heading, "ends with the changelog heading")
stop()
