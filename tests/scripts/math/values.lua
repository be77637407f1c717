-- Maths functions with their values: angles in turns, wrapping, rounding, comparisons with nil read
-- as 0, and the argument counts that pick a form.
-- log: maths values ok
local inf = 1 / 0

local function near(a, b) return a == b or (a - b < 1e-12 and b - a < 1e-12) end

-- { label, value, expected, exact }: exact cases compare with ==, the others within 1e-12.
local cases = {
  {"cos(0)", cos(0), 1, true},
  {"cos(0.5)", cos(0.5), -1, true},
  {"cos(1)", cos(1), 1, true},
  {"cos(0.25)", cos(0.25), 0, true},
  {"sin(0.25)", sin(0.25), 1, true},
  {"sin(-0.25)", sin(-0.25), -1, true},
  {"sin(0)", sin(0), 0, true},
  {"cos('0.5') reads the text as a number", cos("0.5"), -1, true},
  {"cos() reads nil as 0", cos(), 1, true},
  {"atan2(1, 0)", atan2(1, 0), 0, false},
  {"atan2(0, 1)", atan2(0, 1), 0.25, false},
  {"atan2(-1, 0)", atan2(-1, 0), 0.5, false},
  {"twv(0)", twv(0), 1, true},
  {"twv(0.25)", twv(0.25), 0, true},
  {"twv(0.5)", twv(0.5), -1, true},
  {"twv(-0.25)", twv(-0.25), 0, true},
  {"warp(0.875, 0.125)", warp(0.875, 0.125), 0.25, true},
  {"warp(0.125, 0.875)", warp(0.125, 0.875), -0.25, true},
  {"warp(0, 180, 360)", warp(0, 180, 360), -180, true},
  {"warp(0.25, 0.75)", warp(0.25, 0.75), -0.5, true},
  {"warp(0.9, 0.1, 1)", warp(0.9, 0.1, 1), 0.2, false},
  {"dist(3, 4)", dist(3, 4), 5, true},
  {"dist(0, 0, 3) takes the two-argument form", dist(0, 0, 3), 0, true},
  {"dist(3) reads the missing dy as 0", dist(3), 3, true},
  {"dist(1, 1, 4, 5)", dist(1, 1, 4, 5), 5, true},
  {"dist(4, 5, nil, nil) takes the point form", dist(4, 5, nil, nil), dist(4, 5), true},
  {"sqrdist(3, 4)", sqrdist(3, 4), 25, true},
  {"sqrdist(1, 1, 4, 5)", sqrdist(1, 1, 4, 5), 25, true},
  {"sqrdist(1, 1, 4) takes the two-argument form", sqrdist(1, 1, 4), 2, true},
  {"lerp(0, 10, 1.5)", lerp(0, 10, 1.5), 15, true},
  {"lerp(2, 4, 0.5)", lerp(2, 4, 0.5), 3, true},
  {"sqr(-3)", sqr(-3), 9, true},
  {"sqr(1.5)", sqr(1.5), 2.25, true},
  {"cub(-2)", cub(-2), -8, true},
  {"cub(0.5)", cub(0.5), 0.125, true},
  {"pow(2, 10)", pow(2, 10), 1024, true},
  {"pow(4, 0.5)", pow(4, 0.5), 2, true},
  {"sqrt(9)", sqrt(9), 3, true},
  {"flr(-1.5)", flr(-1.5), -2, true},
  {"flr(2.7)", flr(2.7), 2, true},
  {"ceil(-1.5)", ceil(-1.5), -1, true},
  {"ceil(2.1)", ceil(2.1), 3, true},
  {"round(2.5)", round(2.5), 3, true},
  {"round(-2.5)", round(-2.5), -3, true},
  {"round(-0.4)", round(-0.4), 0, true},
  {"round(1.4)", round(1.4), 1, true},
  {"abs(-3.5)", abs(-3.5), 3.5, true},
  {"abs(2)", abs(2), 2, true},
  {"sgn(0)", sgn(0), 1, true},
  {"sgn(-0.1)", sgn(-0.1), -1, true},
  {"sgn(7)", sgn(7), 1, true},
  {"min(1, nil)", min(1, nil), 0, true},
  {"min(2, 2)", min(2, 2), 2, true},
  {"min(3, -1)", min(3, -1), -1, true},
  {"min('4', 5)", min("4", 5), 4, true},
  {"max(1, nil)", max(1, nil), 1, true},
  {"max(-1, nil)", max(-1, nil), 0, true},
  {"max(2, 9)", max(2, 9), 9, true},
  {"mid(3, 1, 2)", mid(3, 1, 2), 2, true},
  {"mid(1, 1, 5)", mid(1, 1, 5), 1, true},
  {"mid(5, 9, 7)", mid(5, 9, 7), 7, true},
  {"mid(9, 5, 1)", mid(9, 5, 1), 5, true},
  {"mid(1, 2, 3)", mid(1, 2, 3), 2, true},
  {"mid(-4, 4)", mid(-4, 4), 0, true},
  {"pow(0, -1)", pow(0, -1), inf, true},
}

for _, c in ipairs(cases) do
  local label, have, want, exact = c[1], c[2], c[3], c[4]
  local ok = exact and have == want or (not exact and near(have, want))
  assert(ok, label .. " gave " .. tostr(have) .. ", expected " .. tostr(want))
  assert(type(have) == "number", label .. " is not a number")
end

-- round(-0.4) is a negative zero: dividing by it gives minus infinity.
assert(1 / round(-0.4) == -inf, "round(-0.4) is -0")
-- Whole results stay numbers scripts can index with.
local t = {"a", "b", "c"}
assert(t[flr(2.9)] == "b", "flr result indexes a table")

log("maths values ok")
stop()
