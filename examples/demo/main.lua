-- bramo demo: bouncing balls, a starfield and some text.
-- Close the window to quit. "--frames N" on the command line quits after N frames.

local W, H = 160, 120
local balls, stars = {}, {}
local frame, max_frames = 0, nil

for i = 0, #EXE_ARGS do
  if EXE_ARGS[i] == "--frames" then max_frames = tonum(EXE_ARGS[i + 1]) end
end

function _init()
  newwin("bramo demo", W, H, 4)
  srand(6)
  for i = 1, 12 do
    balls[i] = {x = rnd(W), y = rnd(H / 2), vx = rnd(2) - 1, vy = 0, r = 2 + irnd(6), c = 14 + irnd(10)}
  end
  for i = 1, 40 do
    stars[i] = {x = rnd(W), y = rnd(H), s = 0.2 + rnd(0.8)}
  end
end

function _update()
  frame = frame + 1
  if max_frames and frame >= max_frames then stop() end
  for _, b in ipairs(balls) do
    b.vy = b.vy + 0.15
    b.x, b.y = b.x + b.vx, b.y + b.vy
    if b.y > H - 12 - b.r then b.y, b.vy = H - 12 - b.r, -b.vy * 0.92 end
    if b.x < b.r or b.x > W - b.r then b.vx = -b.vx end
  end
  for _, s in ipairs(stars) do
    s.x = s.x - s.s
    if s.x < 0 then s.x, s.y = W, rnd(H - 12) end
  end
end

function _draw()
  cls(1)
  for _, s in ipairs(stars) do pset(s.x, s.y, s.s > 0.6 and 33 or 25) end
  rectfill(0, H - 12, W - 1, H - 1, 13)
  for _, b in ipairs(balls) do
    circfill(b.x, b.y, b.r, b.c)
    circ(b.x, b.y, b.r, 0)
  end
  print("bramo", 4, 4, 33)
  local wave = flr(sin(t() / 2) * 3)
  print("retro 2d in lua", 4, 18 + wave, 21)
  print("fps " .. flr(fps()), W - 36, 4, 19)
end
