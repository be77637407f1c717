-- The clock, the frame limiter and pauses as scripts see them: values before the first frame,
-- fpslimit(30) frames of at least 33 ms (checked loosely), sleep counted in a frame, pauses of
-- negative or huge length returning at once, and the calendar.
-- log: time ok
-- timeout: 30

-- Before the first frame: dt() is 0.033, fps() 64000 (an empty ring) and aft() 0.
assert(dt() == 0.033 and delta() == 0.033, "dt() before the first frame")
assert(fps() == 64000, "fps() before the first frame, got " .. tostr(fps()))
assert(aft() == 0, "aft() before the first frame")
local t0 = t()
assert(t0 >= 0 and t0 < 10, "t() counts from the run's reset")
assert(time() - t() < 0.5, "time() is t()")

-- Pauses of negative, not-a-number, infinite and huge length return at once.
local before = t()
for _, s in ipairs({-1, -1e300, 0 / 0, 1 / 0, -1 / 0, 1e300, 4294967.296, 1e12}) do
  sleep(s)
  freeze(s)
end
sleep()
freeze("x")
assert(t() - before < 5, "a pause of negative or huge length waited")

-- Calendar: seven whole numbers in their ranges, local and UTC.
for _, f in ipairs({ltime, gtime}) do
  local c = {f()}
  assert(#c == 7, "seven calendar values")
  local sec, min_, hour, day, month, year, weekday = c[1], c[2], c[3], c[4], c[5], c[6], c[7]
  for i = 1, 7 do assert(c[i] == flr(c[i]), "calendar value " .. i .. " is whole") end
  assert(sec >= 0 and sec <= 60 and min_ >= 0 and min_ <= 59 and hour >= 0 and hour <= 23, "time of day")
  assert(day >= 1 and day <= 31 and month >= 1 and month <= 12 and year >= 2020, "date")
  assert(weekday >= 0 and weekday <= 6, "weekday")
end
local _, _, _, _, _, ly = ltime()
local _, _, _, _, _, gy = gtime()
assert(ly - gy <= 1 and gy - ly <= 1, "local and UTC years differ by at most one")

fpslimit(30)
local frame = 0
local slept_at = nil
function _update()
  frame = frame + 1
  -- dt() is the length of the frame before this one; from the third frame on every such frame
  -- ran under the 30 fps limit (33 ms; 30 leaves room for a coarse tick).
  if frame >= 3 and frame ~= slept_at then
    assert(dt() >= 0.030, "frame " .. frame .. " under fpslimit(30) lasted " .. tostr(dt()))
  end
  if frame == 6 then
    sleep(0.1)
    slept_at = frame + 1
  elseif frame == 7 then
    -- The sleep counted into frame 6 (a millisecond short when the counter ticks so).
    assert(dt() >= 0.099, "sleep(0.1) counts into the frame, dt " .. tostr(dt()))
  elseif frame == 10 then
    assert(fps() > 0 and aft() >= 0, "fps and aft after some frames")
    assert(t() > t0, "the clock advanced")
    fpslimit()
    log("time ok")
    stop()
  end
end
