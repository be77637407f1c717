-- The second run of progress_restart.lua: no window, so the music starts in _init, right after
-- run() restarted the clock.
newmus("tone.mp3", "m")

local frames = 0
local function check(when)
  local p = chnlprog(0)
  assert(p >= 0 and p < muslen("m") + 0.05, when .. " after run(): " .. p)
end

function _init()
  music("m", 0, true)
  check("_init")
end

function _update()
  check("frame " .. frames)
  frames = frames + 1
  if frames == 10 then
    log("second run ok")
    stop()
  end
end
