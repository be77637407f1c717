-- Banks from scripts: every form of the seven bank functions, the current bank, bounds, the
-- byte index, bank text round trips, ".bnk" files from the disk and from the project data, and
-- the reset that deletes every bank before a run.
-- disk: lvl.bnk
-- pack: packed.bnk
-- warn: Bank 'm' already exists, deleting it.
-- warn: Could not create bank 'd3': depth needs to be either 1, 2 or 4.
-- warn: Bank 'zz' doesn't exist.
-- warn: Tried to export inexistant bank 'zz'.
-- log: Deleted bank 'm'.
-- warn: Could not delete inexistant bank 'm'.
-- warn: Tried to export inexistant bank.
-- log: Deleted bank 'left'.
-- log: Running...
-- log: banks ok

if bank() == "left" then
  -- Never reached: the reset before the second run deletes every bank.
  assert(false, "a bank survived the reset")
end

if not file("ran.txt") then
  -- Sized forms: 3 arguments give depth 1; the bank is zeroed and current.
  assert(newbnk("m", 3, 2) == true, "newbnk(name, w, h)")
  local w, h, d = bnksize()
  assert(w == 3 and h == 2 and d == 1, "bnksize of a 3 x 2 bank: " .. w .. " " .. h .. " " .. d)
  assert(bank() == "m", "the new bank is current")
  assert(expbnk() == "3:2:1:000000000000", "a new bank is all zeros")

  -- Depth 2: whole elements, single bytes, the low 16 bits of a wide value.
  assert(newbnk("m", 1, 1, 2) == true, "newbnk over a taken name")
  bset(0, 0, 0x1234)
  assert(bget(0, 0) == 4660 and bget(0, 0, 0) == 0x34 and bget(0, 0, 1) == 0x12, "depth-2 element and bytes")
  bset(0, 0, 0xAB, 1)
  assert(bget(0, 0) == 0xAB34, "bset of one byte")
  bset(0, 0, 0x12345)
  assert(bget(0, 0) == 0x2345, "only the low 16 bits are kept")

  -- Depth 4 with an address: -1 reads back as -1, its top byte as 255.
  newchk(64, "c")
  assert(newbnk("q", 2, 1, 4, 8) == true, "newbnk(name, w, h, depth, addr)")
  local _, _, used = chkinfo()
  assert(used == 16, "the bank lies at the address given")
  bset(1, 0, -1)
  assert(bget(1, 0) == -1 and bget(1, 0, 3) == 255, "depth-4 -1 round trip")
  assert(peek4(12) == -1, "the bank's bytes are memory")

  -- Bounds: outside the bank nothing is written and 0 is read.
  bset(2, 0, 1)
  bset(0, 1, 1)
  assert(bget(2, 0) == 0 and bget(0, 1) == 0 and bget(-1, 0) == 0, "out of bounds")
  assert(peek(16) == 0 and peek(7) == 0, "nothing written beside the bank")

  -- Named forms leave the current bank; a number first means the current bank.
  bset("m", 0, 0, 7)
  assert(bank() == "q" and bget("m", 0, 0) == 7 and bget("m", 0, 0, 1) == 0, "named bset and bget")
  bset(1, 0, 5, 0)
  assert(bget(1, 0, 0) == 5, "bset with a byte index on the current bank")
  assert(bget("zz", 0, 0) == 0, "an unknown name reads 0")
  bset("zz", 0, 0, 1)

  -- Depth 3 is refused with a warning and false.
  assert(newbnk("d3", 1, 1, 3) == false, "depth 3 refused")

  -- Text forms: with and without an address, and a round trip through expbnk.
  assert(newbnk("t", "2:1:2:01003412") == true, "newbnk(name, text)")
  assert(bget(0, 0) == 1 and bget(1, 0) == 4660, "elements from text")
  assert(newbnk("u", "2:1:1:abcd", 32) == true, "newbnk(name, text, addr)")
  assert(peek(32) == 0xAB and peek(33) == 0xCD, "text placed at the address, lower-case digits read")
  assert(newbnk("t", expbnk("t")) == true and expbnk("t") == "2:1:2:01003412", "round trip")

  -- Files: from the disk first, then from the project data.
  assert(newbnk("f", "lvl.bnk") == true and bget(2, 1) == 6, "a .bnk from the disk")
  assert(newbnk("p", "packed.bnk") == true and bget(0, 0) == -559038737, "a .bnk from the project data")

  -- Selecting and exporting: unknown names warn and change nothing.
  bank("zz")
  assert(bank() == "p", "the current bank stays")
  bank("m")
  assert(bank() == "m", "bank(name) selects")
  assert(expbnk("zz") == "", "export of an unknown bank")
  local w2, h2, d2 = bnksize()
  assert(w2 == 1 and h2 == 1 and d2 == 2, "bnksize of the selected bank")

  -- Deleting: by name (the current one), then again, then the current bank silently.
  delbnk("m")
  assert(bank() == "", "no current bank after deleting it")
  assert(bget(0, 0) == 0, "no current bank reads 0")
  local w3, h3, d3 = bnksize()
  assert(w3 == 0 and h3 == 0 and d3 == 0, "bnksize without a bank")
  delbnk("m")
  assert(expbnk() == "", "export without a current bank")
  delbnk()
  bank("q")
  delbnk()
  assert(bank() == "" and expbnk("q") == "", "delbnk() deleted the current bank")

  -- A bank left for the next run, which must find it gone.
  chunk("_bramo_")
  newbnk("left", 1, 1)
  file("ran.txt", "1")
  run()
  return
end

assert(bank() == "", "no bank after the reset")
log("banks ok")
stop()
