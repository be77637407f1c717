-- Whole files from scripts: writing and reading back, the empty results that read as nil, the
-- zero byte that ends a read, packed files before the disk, and removal.
-- disk: zero.bin
-- pack: packed.txt zero.bin
-- log: Successfully wrote 'a.txt'.
-- warn: Could not open file 'missing.txt': No such file or directory.
-- log: Removed file 'a.txt'.
-- warn: Couldn't remove file 'a.txt': No such file or directory
-- warn: Couldn't remove file '': file wasn't found.
-- log: files ok

-- Write and read back, line feeds included; a second write replaces the content.
file("a.txt", "abc\nline two\n")
assert(file("a.txt") == "abc\nline two\n", "read back what was written")
file("a.txt", "x")
assert(file("a.txt") == "x", "a write replaces the file")

-- Two or more arguments write: nil, a table or a boolean as content write an empty file, which
-- reads as nil; a number is written as its text.
for i, content in ipairs({{nil}, {{}}, {true}, {false}}) do
  local fname = "empty" .. i .. ".txt"
  file(fname, content[1])
  assert(file(fname) == nil, fname .. " is empty and reads as nil")
end
local listed = {}
for _, n in ipairs(ls("", true)) do listed[n] = true end
assert(listed["empty1.txt"] and listed["empty4.txt"], "empty files exist on disk")
file("n.txt", 12.5)
assert(file("n.txt") == "12.5", "a number is written as its text")
file("n.txt", "more", "ignored")
assert(file("n.txt") == "more", "arguments past the second are ignored")

-- A missing file reads as nil with a warning; a name that is a number is read by its text.
assert(file("missing.txt") == nil, "a missing file reads as nil")
file("7", "seven")
assert(file(7) == "seven", "file(7) reads the file named 7")

-- A file whose first byte is zero reads as the empty text, from the disk and from the project data.
assert(file("zero.bin") == "", "a file beginning with a zero byte reads as ''")
assert(file("packed.txt") == "", "a packed file beginning with a zero byte reads as ''")
-- A text with a zero byte is written up to that byte.
file("cut.txt", "ab\0cd")
assert(file("cut.txt") == "ab", "a text is written up to its zero byte")

-- Removal: the file goes, a second removal warns, the empty name warns.
file("a.txt", "abc")
rm("a.txt")
assert(file("a.txt") == nil, "a removed file reads as nil")
rm("a.txt")
rm("")
rm(nil)

log("files ok")
stop()
