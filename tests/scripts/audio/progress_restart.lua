-- The engine clock restarts at 0 when the first window's start-up animation ends and again on
-- run(), while the mixer's latest buffer was taken on the old clock. Music started right after
-- either restart reads its progress from 0 up in the frames that follow, never below 0 and never
-- past its track (a looping track of 0.5 s, read at most one mixer buffer ahead).
-- pack: tone.mp3
-- pack: second.lua modules/progress_second.lua
-- timeout: 90
-- log: first run ok
-- log: second run ok
-- count: 2 Running...
function _init()
  newwin("main", 32, 32)
  newmus("tone.mp3", "m")
end

local frames = 0
function _update()
  if frames == 0 then music("m", 0, true) end
  local p = chnlprog(0)
  assert(p >= 0 and p < muslen("m") + 0.05, "frame " .. frames .. " after the start-up animation: " .. p)
  frames = frames + 1
  if frames == 10 then
    log("first run ok")
    load("second.lua")
    run()
  end
end
