-- quit() asks the program to end after the current frame; the frame runs to its end.
-- log: Quitting required.
-- log: end of frame
-- no-log: second frame
-- count: 1 Quitting required.
newwin("main", 16, 16)
local frames = 0
function _update()
  frames = frames + 1
  if frames == 2 then log("second frame") end
  assert(quitting() == false, "not yet")
  quit()
  assert(quitting() == true, "asked")
  log("end of frame")
end
