-- Whole-number arguments by kind, beyond the 32-bit range: signed ones give -2147483648, unsigned
-- ones wrap from -1 down to -2147483648, read 4294967296 and more as 0 and NaN as 2147483648,
-- colours and bytes keep the low bits of the signed rule, and the bit functions wrap, rounding.
-- log: number kinds ok
local function eq(got, want, what)
  assert(got == want, what .. ": " .. tostr(got) .. " instead of " .. tostr(want))
end

-- Signed (hex): NaN and values outside the range.
eq(hex(2147483647), "0x7FFFFFFF", "signed top")
eq(hex(2147483648), "0x80000000", "signed beyond the top")
eq(hex(-2147483649), "0x80000000", "signed below the bottom")

-- Unsigned: poke4's value, read back as bytes; addresses.
newchk(16, "n")
local function u32(v)
  poke4(0, v)
  return read(0, 4)
end
eq(u32(4294967295), "FFFFFFFF", "unsigned top")
eq(u32(4294967296), "00000000", "2^32 reads as 0")
eq(u32(1e12), "00000000", "1e12 reads as 0")
eq(u32(-1), "FFFFFFFF", "-1 wraps")
eq(u32(-1.5), "FFFFFFFF", "-1.5 is cut to -1")
eq(u32(-0.5), "00000000", "-0.5 is cut to 0")
eq(u32(-2147483648), "00000080", "the wrap's bottom")
eq(u32(-2147483649), "00000080", "below the wrap")
eq(u32(0 / 0), "00000080", "NaN")
eq(u32(-1 / 0), "00000080", "minus infinity")
eq(u32(1 / 0), "00000000", "infinity")
wipe()
poke(2 ^ 32 + 1, 7)
eq(peek(0), 7, "address 2^32 + 1 is address 0")
eq(peek(2 ^ 32), 7, "address 2^32 reads address 0")

-- Colours and bytes: the signed rule, then the low bits.
chunk("_bramo_")
target(newsrf(1, 1))
for _, c in ipairs({{256, 0}, {-1, 255}, {1e12, 0}, {2 ^ 32 + 33, 0}, {0x121, 0x21}}) do
  pset(0, 0, c[1])
  eq(pget(0, 0), c[2], "colour " .. tostr(c[1]))
end

-- The bit functions wrap modulo 2^32 and round halves to even.
eq(band(2 ^ 32 + 5), 5, "band wraps")
eq(band(1e12), -727379968, "band of 1e12")
eq(band(4294967295), -1, "a signed result")
eq(band(2.5), 2, "2.5 rounds to 2")
eq(band(3.5), 4, "3.5 rounds to 4")
eq(band(-1.5), -2, "-1.5 rounds to -2")
eq(band(2.7), 3, "2.7 rounds to 3")
eq(band(0 / 0), 0, "NaN")
log("number kinds ok")
stop()
