-- The guide's input example defines its buttons from one definition text and, with nothing
-- pressed, leaves the hero where it stands.
-- pack: input modules/input.lua
-- pack: gfx/sheet.png ../../../examples/guide/gfx/sheet.png
-- log: Defined 6 buttons for player 0.
-- log: guide input ok
require("input")

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames < 5 then return end
  assert(defbtn("jump") == "jump>k:space,c:a", "jump: " .. defbtn("jump"))
  assert(defbtn("left") == "left>k:left,k:a,c:dpad:left,c:lstick:left", "left: " .. defbtn("left"))
  assert(not btn("left") and not btnp("jump") and btnv("right") == 0, "nothing is pressed")
  -- The hero's eye (sheet pixel 2, 2) is where the game put it.
  assert(pget(62, 46) == 11, "the hero did not move")
  log("guide input ok")
  stop()
end
