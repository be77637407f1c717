-- A game defines buttons from id lists and from a definition text, reads them back, and reads
-- them over frames in which nothing is pressed.
-- log: Input system initialized.
-- log: Defined 2 buttons for player 1.
-- log: Defined 2 buttons for player 2.
newwin("main", 16, 16)
defbtn("jump", 0, " K:Space , c:A,m:nothing")
assert(defbtn("jump") == "jump>k:space,c:a", "definition line")
assert(defbtn("jump", 0) == "jump>k:space,c:a", "definition line of player 0")
assert(defbtn("nothing") == "", "no definition")

controls("Left > k:left, c:dpad:left\r\nfire>m:lb,c:0+,c:hat:17", 1)
local text = controls(1)
assert(text == "Left>k:left,c:dpad:left\nfire>m:lb,c:0+,c:hat:17" or
       text == "fire>m:lb,c:0+,c:hat:17\nLeft>k:left,c:dpad:left", "player text: " .. text)
controls(text, 2)
assert(controls(2) == text, "round trip")
assert(controls(9) == "", "empty player")

assert(inpnum("c:a") == 1207959552, "inpnum c:a")
assert(inpnum("k:anypress") == 268435521, "inpnum anypress")
assert(inpnum("m:scroll:up") == 805306631, "inpnum wheel")

local frames = 0
function _update()
  frames = frames + 1
  assert(btn("jump") == false and btnp("jump", 0) == false and btnr("jump") == false, "jump idle")
  assert(btnv("fire", 1) == 0, "fire value")
  assert(btnv("Left", 2.5) == 0, "player 2")
  btnclr("fire", 1)
  btnclr()
  if frames == 3 then stop() end
end
