-- Seeded argument sweep over every library function: each one is called under pcall with 0 to N
-- arguments drawn from awkward values, a few rounds, in a fixed order of names. Run in-process by
-- tests/lua/fuzz_sweep_test.cpp, which gives the state a pcall (scripts have none) and sets SEED
-- and ROUNDS. Reports unwind into pcall; an error that is a C++ exception escaping a binding is a
-- fault and is counted in FAULTS.
local SEED = SEED or 20240611
local ROUNDS = ROUNDS or 6
local ONLY = ONLY

local state = SEED % 2147483646 + 1
local function rand(n)  -- Park-Miller, exact in doubles; 1..n
  state = state * 16807 % 2147483647
  return state % n + 1
end

local big = "a"
for _ = 1, 16 do big = big .. big end  -- 64 KiB
local bad_meta = setmetatable({}, {
  __index = function() error("index trap") end,
  __newindex = function() error("newindex trap") end,
  __tostring = function() error("tostring trap") end,
  __len = function() error("len trap") end,
})
local long_tbl = {}
for i = 1, 70000 do long_tbl[i] = i % 300 - 20 end
local values = {
  nil, true, false, 0, -1, 0.5, -0.5, 2 ^ 31, -2 ^ 31, 2 ^ 32, -2 ^ 32, 1e300, -1e300, 0 / 0,
  1 / 0, -1 / 0, "", "0x10", big, "a\0b", "\255\254\192\128", {}, long_tbl, bad_meta,
  function() end, -0.0, 2 ^ 53, 3, 7, 255, 256, 65535, "x", "8",
}
local NV = 34

-- name -> most arguments worth passing (a couple above the largest form)
local funcs = {
  -- runtime
  log = 2, wlog = 2, rlog = 2, logdupe = 2, hex = 4, clipboard = 2, sysbat = 1, syslang = 1,
  require = 2, execute = 2, load = 2, stop = 1, step = 1, resume = 1, export = 2,
  -- maths and time
  cos = 2, sin = 2, atan2 = 3, twv = 2, warp = 4, dist = 5, sqrdist = 5, lerp = 4, sqr = 2,
  cub = 2, pow = 3, sqrt = 2, flr = 2, round = 2, ceil = 2, abs = 2, sgn = 2, min = 3, max = 3,
  mid = 4, srand = 2, rnd = 2, irnd = 2, fpslimit = 2, t = 1, dt = 1, time = 1, delta = 1,
  fps = 1, aft = 1, ltime = 1, gtime = 1,
  -- memory
  newchk = 3, delchk = 2, modchk = 2, chunk = 2, chkinfo = 1, wipe = 2, write = 4, read = 4,
  transfer = 5, memcpy = 4, memset = 4, memsbs = 5, peek = 2, peek2 = 2, peek4 = 2, poke = 3,
  poke2 = 3, poke4 = 3,
  -- files (inside the run's folder)
  cd = 2, ls = 3, mkdir = 2, desktop_path = 1, namefind = 4, file = 3, rm = 2,
  -- surfaces and palette
  palette = 2, rgb = 4, hsv = 4, newsrf = 5, delsrf = 2, expsrf = 1, srfname = 1, srfmem = 2,
  srfsize = 2,
  -- drawing
  camera = 3, tcamera = 3, clip = 6, color = 3, pal = 4, target = 2, fillp = 3, cls = 2,
  rectfill = 6, rect = 6, circfill = 5, circ = 5, trifill = 8, tri = 8, line = 6, pset = 4,
  pget = 3, spritesheet = 2, sprgrid = 3, palt = 3, sfillp = 4, spr = 8, aspr = 11, asspr = 12,
  sspr = 9, sset = 4, sget = 3,
  -- fonts and text
  newfnt = 5, delfnt = 2, font = 2, expfnt = 1, fntspec = 3, print = 5, bprint = 6, strwidth = 2,
  -- windows
  newwin = 9, delwin = 2, window = 2, flip = 2, winspec = 6,
  -- input (not mouse, which moves the display's shared pointer, nor quit, which ends the run)
  controls = 3, defbtn = 4, inpnum = 2, btn = 3, btnp = 3, btnr = 3, btnv = 3, btnclr = 3,
  getinp = 2, txtinp = 2, ctrlr = 4,
}
-- Values that would wait: sleep and freeze get only those that wait nothing.
local pause_values = { nil, true, false, 0, -1, -0.5, 2 ^ 31, 2 ^ 32, -2 ^ 32, 1e300, -1e300,
  0 / 0, 1 / 0, -1 / 0, "", big, {}, bad_meta }
local names = {}
for k in pairs(funcs) do add(names, k) end
-- A fixed order independent of table traversal: insertion sort by name.
for i = 2, #names do
  local v, j = names[i], i - 1
  while j >= 1 and names[j] > v do names[j + 1] = names[j]; j = j - 1 end
  names[j + 1] = v
end

local G = _G
local calls, fails = 0, 0
FAULTS = 0
local function try(name, f, args, n)
  calls = calls + 1
  local t0 = PROFILE and PROFILE.clock()
  local ok, msg = pcall(f, unpack(args, 1, n))
  if PROFILE then PROFILE[name] = (PROFILE[name] or 0) + PROFILE.clock() - t0 end
  if not ok then
    fails = fails + 1
    if type(msg) == "string" and find(msg, "C++ exception", 1, true) then
      FAULTS = FAULTS + 1
      wlog("FAULT in " .. name .. ": " .. msg)
    end
  end
end

local words = { "wmode", "smode", "screen", "title", "overlay", "name", "top", "trsp", "display",
  "lay", "focus", "on_close", "dy", "h", "space", "charcount" }

for round = 1, ROUNDS do
  for _, name in ipairs(names) do
    if ONLY == nil or ONLY == name then
      local f = G[name]
      local max = funcs[name]
      local reps = (name == "newwin" or name == "logdupe" or name == "clipboard") and 1 or 6
      for _ = 1, reps do
        local n = rand(max + 1) - 1
        local args = {}
        for i = 1, n do args[i] = values[rand(NV)] end
        if (name == "winspec" or name == "fntspec") and n >= 1 and rand(3) > 1 then
          args[1] = words[rand(#words)]
        end
        -- Chunks of gigabytes are allowed, slow to clear and add up: the order section asks once.
        if name == "newchk" or name == "modchk" then
          local v = args[1]
          if type(v) ~= "number" or v ~= v or v < 0 or v > 65536 then args[1] = 64 end
        end
        try(name, f, args, n)
      end
    end
  end
  for _ = 1, 3 do
    try("sleep", sleep, { pause_values[rand(18)] }, rand(2) - 1)
    try("freeze", freeze, { pause_values[rand(18)] }, rand(2) - 1)
  end
  -- Back to a sane state so the next round reaches deeper paths again.
  pcall(target)
  pcall(chunk, "")
  pcall(font)
  pcall(cd, "")
end

-- Call orders that matter: the current window, surface, font or chunk goes away (or moves) and
-- drawing goes on; chunks under surfaces and fonts are resized or deleted; deep nesting.
local function p(f, ...) local a = { ... } try("order", f, a, #a) end
local function draw_all()
  p(cls, 3) p(pset, 1, 1, 5) p(pget, 1, 1) p(line, -5, -5, 50, 50, 7) p(rect, 0, 0, 9, 9)
  p(rectfill, 2, 2, 6, 6) p(circ, 4, 4, 3) p(circfill, 4, 4, 3) p(tri, 0, 0, 8, 0, 4, 8)
  p(trifill, 0, 0, 8, 0, 4, 8) p(spr, 0, 0, 0) p(spr, 1, 2, 2, 2, 2, true, true)
  p(sspr, 0, 0, 8, 8, 1, 1, 16, 16) p(aspr, 0, 4, 4, 0.25) p(asspr, 0, 0, 8, 8, 4, 4, 0.1, 2, 2)
  p(sset, 1, 1, 2) p(sget, 1, 1) p(print, "hi \255 there", 0, 0, 7) p(bprint, "wrap me please", 0, 0, 4)
  p(strwidth, "abc") p(expsrf) p(srfname) p(srfsize) p(srfmem) p(expfnt) p(fntspec, "h")
  p(flip) p(chkinfo) p(peek, 0) p(poke, 0, 1) p(memcpy, 0, 1, 4) p(memset, 0, 4, 9) p(read, 0, 8)
  p(write, 0, "0102") p(memsbs, 0, 8, 1, 2) p(wipe, 3)
end
for k, addr in ipairs({ -1, 0, 4, 1000 }) do
  p(newchk, 4096, "fz_c")
  p(chunk, "fz_c")
  p(newsrf, 16, 16, "fz_s", addr)
  p(newfnt, expfnt(), "fz_f", addr + 300)
  p(newwin, "fz_w", 16, 16, 1, "resize", "intscale", addr + 600)
  p(window, "fz_w") p(target, "fz_s") p(spritesheet, "fz_s") p(font, "fz_f")
  draw_all()
  p(modchk, 8) draw_all() p(modchk, 2 ^ 20) draw_all()
  if k == 1 then p(modchk, 2 ^ 26 + 8) draw_all() end
  p(delsrf, "fz_s") draw_all()
  p(delfnt, "fz_f") draw_all()
  p(delchk, "fz_c") draw_all()
  p(delwin, "fz_w") draw_all()
  p(target) p(font) p(chunk, "_bramo_") draw_all()
end
-- A surface made from the current target's own text, then the original deleted.
p(newsrf, 8, 8, "fz_a") p(target, "fz_a") p(cls, 5)
p(newsrf, expsrf(), "fz_b") p(delsrf, "fz_a") p(target, "fz_b") draw_all() p(delsrf, "fz_b") draw_all()

-- Nesting: execute inside execute, step inside _update, reset and run from a nested call.
DEPTH = 0
function deep()
  DEPTH = DEPTH + 1
  if DEPTH < (MAXDEPTH or 400) then execute("deep()") end
end
p(deep)
local nest = 0
function _update()
  nest = nest + 1
  if nest < (MAXDEPTH or 300) then step() end
  reset() run()
end
function _draw() p(cls, nest % 16) end
p(resume) p(step) p(stop) p(resume) p(bramo_step) p(stop)
_update, _draw = nil, nil
p(execute, "stop()") p(execute, "error({})") p(execute, "error(setmetatable({}, {__tostring = function() error('x') end}))")

pcall(fpslimit, 0)
if PROFILE then
  for k, v in pairs(PROFILE) do if k ~= "clock" and v > 0.2 then wlog(format("PROFILE %s %.2f", k, v)) end end
end
log("sweep done: " .. calls .. " calls, " .. fails .. " reports, " .. FAULTS .. " faults")
