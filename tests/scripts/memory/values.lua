-- Peeks and pokes on a chunk of 16 bytes: byte, 16- and 32-bit values, the conversions of
-- addresses and values, and every bound of the chunk.
-- log: Created new memory chunk 'm'.
-- log: memory values ok
assert(newchk(16, "m") == true, "newchk makes the chunk")
local name, size, used, free = chkinfo()
assert(name == "m" and size == 16 and used == 0 and free == 16, "chkinfo of a fresh chunk")
wipe()
for a = 0, 15 do assert(peek(a) == 0, "wipe() clears byte " .. a) end

-- Byte values keep their low 8 bits of the truncated number.
local bytes = {
  {300, 44}, {-1, 255}, {255, 255}, {256, 0}, {2.9, 2}, {-2.9, 254}, {"17", 17}, {"0x10", 16},
  {nil, 0}, {true, 0}, {{}, 0}, {1e12, 0},
}
for _, c in ipairs(bytes) do
  poke(3, c[1])
  assert(peek(3) == c[2], "poke(3, " .. tostr(c[1]) .. ") stored " .. peek(3) .. ", expected " .. c[2])
end

-- Little-endian values.
poke(0, 0x34)
poke(1, 0x12)
assert(peek2(0) == 0x1234, "bytes 34 12 read as 0x1234")
poke2(4, 0xABCD)
assert(peek(4) == 0xCD and peek(5) == 0xAB, "poke2 stores the low byte first")
poke2(4, 65537)
assert(peek2(4) == 1, "poke2 keeps the low 16 bits")
poke2(4, -1)
assert(peek2(4) == 65535, "poke2(-1) stores FF FF")
poke4(8, 0x11223344)
assert(peek(8) == 0x44 and peek(11) == 0x11, "poke4 stores the low byte first")
assert(peek4(8) == 0x11223344, "peek4 reads it back")
poke4(0, -1)
assert(peek4(0) == -1, "poke4(0, -1) reads back as -1")
assert(peek(0) == 255 and peek2(0) == 65535, "poke4(0, -1) stores FF FF FF FF")
poke4(0, 4294967295)
assert(peek4(0) == -1, "bytes FF FF FF FF read as -1")
poke4(0, 2147483648)
assert(peek4(0) == -2147483648, "peek4 is signed")
poke4(0, 4294967296)
assert(peek4(0) == 0, "4294967296 reads as 0")

-- Bounds: nothing is read or written outside the chunk, and a value is never written in part.
wipe(7)
for _, a in ipairs({-1, -2, -3, -4, 16, 17, -1e12}) do
  assert(peek(a) == 0 and peek2(a) == 0 and peek4(a) == 0, "address " .. tostr(a) .. " reads 0")
  poke(a, 1)
  poke2(a, 1)
  poke4(a, 1)
end
assert(peek(16) == 0 and peek2(15) == 0 and peek2(14) == 0x0707, "reads at the end of the chunk")
assert(peek4(13) == 0 and peek4(12) == 0x07070707, "peek4 at the end of the chunk")
poke4(13, 0x01020304)
for a = 0, 15 do assert(peek(a) == 7, "poke4(size - 3) or an address outside wrote byte " .. a) end
poke4(12, 0x01020304)
assert(peek(12) == 4 and peek(15) == 1, "poke4(size - 4) writes the last four bytes")
poke2(15, 0x0102)
assert(peek(15) == 1, "poke2(size - 1) writes nothing")

-- Addresses read by the unsigned rule: "2" and 2.7 are address 2.
poke("2", 9)
assert(peek(2.7) == 9, "text and fractional addresses")

-- wipe with a value, and with a value read by the byte rule.
wipe(5)
for a = 0, 15 do assert(peek(a) == 5, "wipe(5) byte " .. a) end
wipe(-1)
assert(peek(0) == 255 and peek(15) == 255, "wipe(-1) fills with 255")

-- An address of 2^32 or more reads as 0 by the unsigned rule.
poke(4294967296, 3)
assert(peek(0) == 3 and peek(1e12) == 3, "addresses of 2^32 and more are address 0")

log("memory values ok")
stop()
