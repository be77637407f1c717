-- Surfaces from scripts: the forms of newsrf chosen by argument types and count, delsrf, expsrf,
-- srfname, srfsize and srfmem, without a window.
-- log: Created the 16 x 16 surface '1'.
-- log: Deleted surface '1'.
-- log: Created the 2 x 2 surface 'a'.
-- warn: Surface 'c' already exists, deleting it.
-- log: Correctly loaded 'pic.png' into 'p' surface.
-- warn: Could not delete inexistant surface 'nope'.
-- log: surfaces ok
-- pack: pic.png ../../fixtures/red_blue_2x2.png
local function eq(have, want, what)
  assert(have == want, what .. ": got " .. tostr(have) .. ", want " .. tostr(want))
end

-- Without a name the target's forms are used (a nil argument would count as one).
local function mem(name)
  local addr, size, chunk
  if name == nil then addr, size, chunk = srfmem() else addr, size, chunk = srfmem(name) end
  return addr .. "," .. size .. "," .. chunk
end

local function size(name)
  local w, h
  if name == nil then w, h = srfsize() else w, h = srfsize(name) end
  return w .. "x" .. h
end

-- Automatic names: the smallest free number.
eq(newsrf(16, 16), "1", "first automatic name")
eq(newsrf(16, 16), "2", "second automatic name")
delsrf("1")
eq(newsrf(16, 16), "1", "a freed name is taken again")

-- Data text with a name, and with an address.
eq(newsrf("h2:0123", "a"), "a", "text with a name")
eq(size("a"), "2x2", "size of a")
eq(newsrf("h2:0123", 600), "3", "text with an address")
eq(mem("3"), "600,4,_bramo_", "memory of 3")
eq(newsrf("3:100102030405", "pair", 700), "pair", "pair form with name and address")
eq(mem("pair"), "700,6,_bramo_", "memory of pair")

-- Sizes with a name, an address, or both; a nil address reads as 0.
eq(newsrf(8, 8, "b", 40), "b", "name and address")
eq(mem("b"), "40,64,_bramo_", "memory of b")
eq(newsrf(8, 8, "c"), "c", "name only")
local first = mem("c")
eq(newsrf(8, 8, "c"), "c", "replaced by name")
eq(mem("c"), first, "the replacement takes the old place")
eq(newsrf(4, 2, 800), "4", "address only")
eq(mem("4"), "800,8,_bramo_", "memory of 4")
eq(newsrf(2, 2, nil), "5", "a nil address")
eq(mem("5"), "0,4,_bramo_", "memory of 5")
eq(newsrf(3, 3, 7, 900), "7", "a number as the name")
eq(mem("7"), "900,9,_bramo_", "memory of 7")

-- A PNG image from the project data.
eq(newsrf("pic.png", "p"), "p", "png surface")
eq(size("p"), "2x2", "size of the png")

-- The draw target without a window is the placeholder.
eq(srfname(), "pixel", "placeholder name")
eq(size(), "1x1", "placeholder size")
eq(mem(), "0,1,_bramo_", "placeholder memory")
local text = expsrf()
assert(sub(text, 1, 3) == "h1:" or sub(text, 1, 2) == "1:", "placeholder text " .. text)

-- Unknown names give zeros and an empty chunk; nil reads as the empty name.
delsrf("nope")
eq(size(nil) .. "/" .. mem(nil), "1x1/0,1,_bramo_", "helpers without a name")
local w, h = srfsize(nil)
eq(w + h, 0, "srfsize(nil) asks for the surface named ''")
eq(size("nope"), "0x0", "unknown size")
eq(mem("nope"), "0,0,", "unknown memory")

log("surfaces ok")
stop()
