-- Block copy, fill, substitution, transfer between chunks and hex text on small chunks.
-- log: memory ranges ok
newchk(10, "r")

local function set(...)
  local v = {...}
  wipe(0)
  for i = 1, #v do poke(i - 1, v[i]) end
end
local function bytes(n)
  local s = ""
  for a = 0, n - 1 do s = s .. peek(a) .. (a < n - 1 and " " or "") end
  return s
end
local function expect(n, want, label)
  local have = bytes(n)
  assert(have == want, label .. ": have " .. have .. ", want " .. want)
end

-- Overlapping copies in both directions.
set(1, 2, 3, 4, 5)
memcpy(1, 0, 4)
expect(5, "1 1 2 3 4", "memcpy(1, 0, 4)")
set(1, 2, 3, 4, 5)
memcpy(0, 1, 4)
expect(5, "2 3 4 5 5", "memcpy(0, 1, 4)")
set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
memcpy(1, 0, 9)
expect(10, "1 1 2 3 4 5 6 7 8 9", "memcpy(1, 0, 9) shifts without smearing")
-- Lengths are cut at the chunk's end; an address at or past the end copies nothing.
set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
memcpy(7, 0, 100)
expect(10, "1 2 3 4 5 6 7 1 2 3", "memcpy cut at the end")
set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
memcpy(10, 0, 5)
memcpy(0, 10, 5)
memcpy(-1, 0, 5)
memcpy(0, 5, -1)
expect(10, "6 7 8 9 10 6 7 8 9 10", "memcpy at the end, and a length of -1 cut at the end")

-- Fill.
set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)
memset(8, 100, 300)
expect(10, "1 2 3 4 5 6 7 8 44 44", "memset cut at the end, value by the byte rule")
memset(11, 1, 0)
memset(-1, 5, 0)
expect(10, "1 2 3 4 5 6 7 8 44 44", "memset past the end")

-- Substitution: one pair, and a map whose pairs never chain.
set(1, 2, 1, 3, 1, 2, 2, 1, 0, 1)
memsbs(0, 10, 1, 9)
expect(10, "9 2 9 3 9 2 2 9 0 9", "memsbs(0, 10, 1, 9)")
set(1, 2, 1, 3, 1, 2, 2, 1, 0, 1)
memsbs(0, 10, {[1] = 2, [2] = 3})
expect(10, "2 3 2 3 2 3 3 2 0 2", "memsbs map {1->2, 2->3} never turns 1 into 3")
set(1, 2, 1, 3, 1, 2, 2, 1, 0, 1)
memsbs(0, 10, {[2] = 1, [1] = 2})
expect(10, "2 1 2 3 2 1 1 2 0 2", "memsbs map {2->1, 1->2} swaps")
set(1, 2, 3)
memsbs(0, 10, {})
expect(3, "1 2 3", "memsbs with an empty map")
set(1, 2, 1, 2)
memsbs(1, 2, {[1] = 7, [2] = 8})
expect(4, "1 8 7 2", "memsbs map on a range")
set(1, 1, 1)
memsbs(0, 10, {[257] = -1})
expect(3, "255 255 255", "map keys and values read by the byte rule")
set(4, 4)
memsbs(0, 2, 4)
expect(2, "0 0", "memsbs with the last number missing substitutes 0")

-- Hex text: both forms, lower-case digits, odd lengths and the chunk's end.
wipe(0)
write(0, "0aFf")
expect(2, "10 255", "write of 0aFf")
assert(read(0, 2) == "0AFF", "read(0, 2) after the pair form")
write(0, "0aFf", true)
expect(4, "0 10 15 15", "write of 0aFf, one digit per byte")
assert(read(0, 2) == "000A", "read(0, 2) after the half form")
assert(read(0, 4, true) == "0AFF", "read in the half form")
assert(read(0, 4, nil) == "000A0F0F", "read with nil as the flag is the pair form")
wipe(0)
write(0, "123")
expect(2, "18 0", "a last lone digit is ignored")
write(0, "")
expect(2, "18 0", "the empty text writes nothing")
wipe(0)
write(9, "ABCD")
expect(10, "0 0 0 0 0 0 0 0 0 171", "write stops at the end of the chunk")
write(10, "FF")
write(-1, "FF")
assert(read(8, 100) == "00AB", "read stops at the end of the chunk")
assert(read(10, 4) == "" and read(-1, 4) == "" and read(0, 0) == "", "empty reads")
write(0, "F0A", true)
expect(3, "15 0 10", "the half form writes whole bytes")
write(0, 255)
expect(2, "37 0", "a number as text: 255 is the digits 2 5 5, the lone 5 ignored")

-- Transfer from another chunk, cut at both ends; an unknown chunk copies nothing and stays unknown.
newchk(4, "src")
write(0, "0102030A")
chunk("r")
wipe(0)
transfer(8, "src", 1, 10)
expect(10, "0 0 0 0 0 0 0 0 2 3", "transfer cut at the current chunk's end")
wipe(0)
transfer(0, "src", 2, 10)
expect(3, "3 10 0", "transfer cut at the source's end")
transfer(0, "nowhere", 0, 4)
expect(3, "3 10 0", "transfer from an unknown chunk")
chunk("nowhere")
assert(chkinfo() == "r", "an unknown chunk is not made by transfer")
set(1, 2, 3, 4, 5)
transfer(1, "r", 0, 4)
expect(5, "1 1 2 3 4", "transfer inside the current chunk copies like memcpy")

log("memory ranges ok")
stop()
