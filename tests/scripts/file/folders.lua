-- Folders from scripts: listings (sorted here, as the system's order is its own), mkdir with
-- missing parents and without touching an existing folder, cd, and free names from namefind.
-- log: Directory 'nope' not found from .
-- log: Moved to directory: d
-- log: Directory 'missing' not found from d
-- log: folders ok

local function sorted(t)
  local s = {}
  for _, v in ipairs(t) do
    local i = #s + 1
    while i > 1 and s[i - 1] > v do
      s[i] = s[i - 1]
      i = i - 1
    end
    s[i] = v
  end
  return s
end
local function joined(t)
  local s = ""
  for i, v in ipairs(t) do s = s .. (i > 1 and "," or "") .. v end
  return s
end
local function listing(...) return joined(sorted(ls(...))) end

-- The run's folder holds the packed data, the log and this run's files only.
assert(cd() == ".", "the current folder starts as the working directory")
mkdir("d")
file("d/b.txt", "B")
file("d/a.txt", "A")
mkdir("d/sub")
file("d/sub/deep.txt", "deep")
assert(listing("d", true) == "a.txt,b.txt,sub", "ls(d) lists files and folders, not deeper: " .. listing("d", true))
assert(listing("d") == "a.txt,b.txt,sub", "ls(d) with one argument")
assert(listing("d", nil) == "a.txt,b.txt,sub", "ls(d, nil) prints and lists")
assert(#ls("nope", true) == 0, "a missing folder lists as an empty table")
assert(#ls("d/a.txt", true) == 0, "a file lists as an empty table")
local top = listing()
local here = {}
for _, n in ipairs(ls()) do here[n] = true end
assert(here["d"] and here["x"] == nil and here["data.kwz"] and here["log.txt"], "ls() lists the current folder: " .. top)
assert(listing(nil) == top and listing("") == top, "ls(nil) and ls('') list the current folder")
local t = ls("d", true)
assert(t[1] ~= nil and t[3] ~= nil and t[4] == nil, "the table is indexed from 1")

-- mkdir: missing parents are made; an existing folder and its content stay as they were.
mkdir("x/y/z")
assert(listing("x/y", true) == "z", "mkdir makes every missing parent")
mkdir("d")
assert(listing("d", true) == "a.txt,b.txt,sub" and file("d/a.txt") == "A", "mkdir leaves an existing folder untouched")
mkdir("d/sub")
assert(file("d/sub/deep.txt") == "deep", "mkdir leaves an existing folder's content untouched")

-- cd: an unknown folder changes nothing; a folder becomes current and names resolve from it.
assert(cd("nope") == ".", "cd to a missing folder keeps the current folder")
assert(cd("d/a.txt") == ".", "cd to a file keeps the current folder")
assert(cd("d") == "d", "cd(d)")
assert(cd() == "d", "cd() after cd(d)")
assert(file("a.txt") == "A", "names resolve from the new current folder")
assert(listing() == "a.txt,b.txt,sub", "ls() lists the new current folder")
assert(cd("missing") == "d", "cd to a missing folder returns the unchanged folder")
assert(cd("..") == ".", "cd(..) goes back")

-- namefind: the first free name, the counter padded to at least the given digits.
assert(namefind("n_", ".txt") == "n_000.txt", "three digits by default")
file("n_000.txt", "0")
mkdir("n_001.txt")
assert(namefind("n_", ".txt") == "n_002.txt", "files and folders are both taken")
assert(namefind("n_", ".txt", 3) == namefind("n_", ".txt"), "three digits given")
assert(namefind("n_", ".txt", "5") == "n_00000.txt", "digits read from text")
assert(namefind("n_", ".txt", 2.9) == "n_00.txt", "digits truncated")
assert(namefind("k", "", 0) == "k0", "no padding with 0 digits")
for i = 0, 9 do file("k" .. i, "") end
assert(namefind("k", "", 1) == "k10", "counter 10 written with two digits")
assert(namefind(nil, nil) == "000", "prefix and suffix read as empty texts")

-- The desktop folder is a text (empty where the user has none).
assert(type(desktop_path()) == "string", "desktop_path() is a text")

log("folders ok")
stop()
