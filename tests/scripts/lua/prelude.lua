-- The trimmed environment and the prelude's own functions.
-- log: prelude ok
local function same(a, b)
  if #a ~= #b then return false end
  for i = 1, #a do if a[i] ~= b[i] then return false end end
  return true
end

-- Gone: the standard libraries and most base functions, also is_table once the prelude ran.
for _, name in ipairs({"string", "table", "math", "os", "io", "debug", "bit", "jit", "coroutine",
                       "package", "tostring", "tonumber", "pcall", "select", "next",
                       "is_table", "loadstring", "dofile", "collectgarbage", "xpcall", "newproxy"}) do
  assert(_G[name] == nil, name .. " should be gone")
end
assert(IN_EXPORT == true, "IN_EXPORT")
assert(EXE_ARGS[0] ~= nil and EXE_ARGS[1] == nil, "EXE_ARGS holds only the program")

-- Kept under short names.
assert(tostr(12) == "12" and tonum("0x10") == 16, "tostr, tonum")
assert(chr(65, 66) == "AB" and sub("hello", 2, 3) == "el", "chr, sub")
assert(find("hello", "ll") == 3 and match("k:12", "%d+") == "12", "find, match")
assert(sbs("a-b", "-", "+") == "a+b" and format("%03d", 7) == "007", "sbs, format")
assert(band(12, 10) == 8 and bor(12, 10) == 14 and bxor(12, 10) == 6 and bnot(0) == -1, "bit ops")
assert(shl(1, 4) == 16 and shr(-16, 2) == -4 and lshr(-16, 28) == 15, "shifts")
assert(rotl(1, 33) == 2 and rotr(1, 1) == -2147483648, "rotations")
assert(traceback ~= nil and deli ~= nil and rawget(_G, "_G") == _G, "traceback, deli, _G")

-- Text values keep their methods through the string metatable.
assert(("abc"):upper() == "ABC" and ("abc"):byte(2) == 98 and ("%d"):format(5) == "5", "string methods")
assert(("a,b"):sub(3) == "b" and #("x"):rep(3) == 3, "more string methods")

-- add
local t = {1, 2}
add(t, 3)
assert(same(t, {1, 2, 3}), "add appends")
add(t, 0, 1)
assert(same(t, {0, 1, 2, 3}), "add with a position inserts")
add(t, 9, false)
assert(same(t, {0, 1, 2, 3, 9}), "add with false appends")
add(t, 4, #t + 1)
assert(same(t, {0, 1, 2, 3, 9, 4}), "add at #t + 1 appends")
t = {1}
add(t, 5, 3)
add(t, 7, 2147483647)
assert(t[2] == nil and t[3] == 5 and t[2147483647] == 7, "add past #t + 1 stores at that position")

-- del
t = {1, 2, 1, 3}
del(t, 1)
assert(same(t, {2, 1, 3}), "del removes the first only")
del(t, 7)
assert(same(t, {2, 1, 3}), "del of an absent value changes nothing")

-- all, with deletion of the current element
t = {1, 2, 3, 4}
local seen = {}
for v in all(t) do
  add(seen, v)
  if v == 2 then del(t, v) end
end
assert(same(seen, {1, 2, 3, 4}), "deleting the current element skips nothing")
assert(same(t, {1, 3, 4}), "the element was deleted")

-- Two equal neighbours: deleting the first in its own turn skips the second.
t = {5, 5, 6}
seen = {}
for v in all(t) do
  add(seen, v)
  if v == 5 then del(t, v) end
end
assert(same(seen, {5, 6}), "equal neighbour skipped")

-- Element 1 nil: the first call moves past it.
seen = {}
for v in all({nil, 7}) do add(seen, v) end
assert(same(seen, {7}), "all starts past a nil first element")
local count = 0
for _ in all({}) do count = count + 1 end
assert(count == 0, "all of an empty table")

-- foreach
local sum = 0
foreach({1, 2, 3}, function(v) sum = sum + v end)
assert(sum == 6, "foreach")

-- del and foreach look their helpers up when they run; add and ord keep what they captured.
local real_all = all
all = function(x) local done = false return function() if done then return nil end done = true return 42 end end
local got
foreach({1, 2}, function(v) got = v end)
assert(got == 42, "foreach uses the global all")
all = real_all
local real_ipairs = ipairs
ipairs = function() return function() return nil end end
t = {1}
del(t, 1)
assert(#t == 1, "del uses the global ipairs")
ipairs = real_ipairs

-- ord
assert(ord("A") == 65 and ord("AB", 2) == 66, "ord")
assert(ord("A", 2) == nil and ord("") == nil, "ord outside the text")

log("prelude ok")
stop()
