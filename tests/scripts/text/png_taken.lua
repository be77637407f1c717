-- A PNG strip font under a taken name is refused and the font of that name stays.
-- pack: strip3.png
-- err: Could not create font 't': name is already taken.
-- crash-log
assert(newfnt("strip3.png", "abc", "t") == "t")
newfnt("strip3.png", "ab", "t")
