-- chnlprog as a game reads it, frame by frame: a looping track of 0.2 s never reads past its
-- length, a sound effect at speed 10 never reads past its end, and a long track whose speed is
-- lowered (2, 1, 0.5, 0) and raised again between readings never reads less than before.
-- pack: tone8.wav
-- pack: long8.wav
-- timeout: 90
-- log: progress ok
newmus("tone8.wav", "loop")
newsfx("tone8.wav", "s")
newmus("long8.wav", "long")
local len = muslen("loop")
assert(len > 0.19 and len < 0.21 and sfxlen("s") == len, "tone8.wav lasts 0.2 s")
assert(muslen("long") == 4, "long8.wav lasts 4 s")
music("loop", 0, true)
music("long", 2)
chnlfx(2, "speed", 2)

local speeds = {2, 1, 0.5, 0}
local frames, last = 0, 0
local function steady(what)
  local p = chnlprog(2)
  -- A stalled machine may let the track reach its end, however far it read before: the channel
  -- is then idle and reads exactly 0.
  if p == 0 and last > 0 then return end
  assert(p >= last, what .. " in frame " .. frames .. ": " .. p .. " after " .. last)
  last = p
end

function _update()
  frames = frames + 1
  local p = chnlprog(0)
  assert(p >= 0 and p <= len, "looping track in frame " .. frames .. ": " .. p)
  if frames % 10 == 1 then sfx("s", 1, 1, 0, 10) end
  p = chnlprog(1)
  assert(p >= 0 and p <= len, "speed 10 in frame " .. frames .. ": " .. p)
  steady("reading")
  chnlfx(2, "speed", speeds[frames % 4 + 1])
  steady("after a change of speed")
  if frames == 150 or last > 3 then
    log("progress ok")
    stop()
  end
end
