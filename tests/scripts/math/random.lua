-- The seeded generator through the script functions: signed raw outputs, reproducible seeds,
-- ranges, whole draws and random table elements.
-- log: random ok

-- The generator's outputs after srand(0) and srand(1), as unsigned numbers 3427463543, 3753203277,
-- 1892751491 and 487840268; rnd() gives them as signed 32-bit integers.
srand(0)
assert(rnd() == 3427463543 - 4294967296, "first output after srand(0), signed")
assert(rnd() == 3753203277 - 4294967296, "second output after srand(0), signed")
assert(rnd() == 1892751491, "third output after srand(0)")
srand(1)
assert(rnd() == 487840268, "first output after srand(1)")
-- The seed goes through the signed conversion: 1.9 reads as 1, the text "1" as 1.
srand(1.9)
assert(rnd() == 487840268, "srand(1.9) seeds as srand(1)")
srand("1")
assert(rnd() == 487840268, "srand('1') seeds as srand(1)")
-- nil given explicitly is a seed of 0, not the clock.
srand(nil)
assert(rnd() == 3427463543 - 4294967296, "srand(nil) seeds as srand(0)")

-- Draws from a fresh srand(0): rnd(10) about 7.98, irnd(6) is 4, a table of six gives element 6
-- (the output modulo 6 is 5).
srand(0)
local r = rnd(10)
assert(r > 7.97 and r < 7.99, "rnd(10) after srand(0) is about 7.98, got " .. tostr(r))
srand(0)
assert(irnd(6) == 4, "irnd(6) after srand(0)")
srand(0)
assert(rnd({10, 20, 30, 40, 50, 60}) == 60, "rnd of a table of six after srand(0)")

-- srand(42) followed by the same calls gives the same values every time.
local function sequence()
  srand(42)
  local s = {}
  for i = 1, 20 do
    add(s, rnd())
    add(s, rnd(100))
    add(s, irnd(1000))
    add(s, rnd({"a", "b", "c", "d"}))
  end
  return s
end
local a, b = sequence(), sequence()
assert(#a == 80 and #b == 80, "sequence length")
for i = 1, #a do assert(a[i] == b[i], "srand(42) sequence differs at " .. i) end

-- srand() seeds from the clock and a counter: two seedings give different sequences.
srand()
local c1, c2 = rnd(), rnd()
srand()
local d1, d2 = rnd(), rnd()
assert(c1 ~= d1 or c2 ~= d2, "srand() gave the same sequence twice")

-- Ranges, and every draw advances the generator once.
srand(7)
local negative = false
for i = 1, 2000 do
  local raw = rnd()
  assert(raw >= -2147483648 and raw <= 2147483647 and raw == flr(raw), "rnd() is a signed 32-bit integer")
  if raw < 0 then negative = true end
  local x = rnd(5)
  assert(x >= 0 and x <= 5, "rnd(5) within 0 to 5")
  local y = rnd(-3)
  assert(y <= 0 and y >= -3, "rnd(-3) within -3 to 0")
  local n = irnd(10)
  assert(n >= 0 and n <= 10 and n == flr(n), "irnd(10) is a whole number from 0 to 10")
end
assert(negative, "rnd() never gave a negative value")
assert(rnd(0) == 0 and irnd(0) == 0, "rnd(0) and irnd(0) are 0")
assert(rnd(nil) == 0, "rnd(nil) reads nil as 0")

-- Table draws: nil for an empty table, the only element for one, and every element reachable.
assert(rnd({}) == nil, "rnd({}) is nil")
assert(rnd({"a"}) == "a", "rnd({'a'}) is 'a'")
local seen = {}
for i = 1, 400 do
  local e = rnd({"p", "q", "r"})
  assert(e == "p" or e == "q" or e == "r", "rnd of a table gives one of its elements")
  seen[e] = true
end
assert(seen.p and seen.q and seen.r, "every element of a table of three drawn in 400 tries")
-- A table draw advances the generator exactly as one irnd of an integer does: after srand(3) a
-- table draw followed by rnd() gives the second raw output.
srand(3)
rnd()
local second = rnd()
srand(3)
rnd({1, 2})
assert(rnd() == second, "a table draw advances the generator once")
srand(3)
rnd({})
assert(rnd() ~= second, "an empty table draws nothing")

log("random ok")
stop()
