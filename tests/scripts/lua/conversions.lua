-- Numbers, booleans and text read from arguments, and the printing rule of log and wlog.
-- log: [nil]
-- log: [nil]
-- log: [table]
-- log: false
-- log: true
-- log: a
-- log: 7
-- log: 0.5
-- log: [function]
-- warn: [table]
-- log: conversions ok
local cases = {
  {hex(2.9), "0x02"},
  {hex(-2.9), "0xFFFFFFFE"},
  {hex(2.5), "0x02"},
  {hex(-2.5), "0xFFFFFFFE"},
  {hex(2 ^ 31), "0x80000000"},
  {hex(2 ^ 32), "0x80000000"},
  {hex(-2 ^ 31), "0x80000000"},
  {hex(0 / 0), "0x80000000"},
  {hex(4294967295), "0x80000000"},
  {hex("0x10"), "0x10"},
  {hex("12"), "0x0C"},
  {hex("three"), "0x00"},
  {hex(true), "0x00"},
  {hex({}), "0x00"},
  {hex(nil), "0x00"},
  {hex(), "0x00"},
  {hex(255), "0xFF"},
  {hex(255, false), "0xFF"},
  {hex(255, nil), "0xFF"},
  {hex(1024, true, false), "0400"},
  {hex(1024, false, false), "400"},
  {hex(1024, 0, nil), "0400"},
  {hex(0), "0x00"},
  {hex(-1), "0xFFFFFFFF"},
  {hex(65536), "0x010000"},
}
for i, c in ipairs(cases) do
  assert(c[1] == c[2], "case " .. i .. ": " .. tostr(c[1]) .. " instead of " .. c[2])
end

log(nil)
log()
log({})
log(false)
log(true)
log("a\0b")
local n = 7
log(n)
assert(type(n) == "number", "a number read as text stays a number")
log(0.5)
log(function() end)
wlog({})
log("conversions ok")
stop()
