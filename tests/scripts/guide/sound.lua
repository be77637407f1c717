-- The guide's sound example loads its packed sounds and starts its music; a sound effect plays
-- on a free channel.
-- pack: sound modules/sound.lua
-- pack: sfx/blip.wav ../../../examples/guide/sfx/blip.wav
-- pack: music/loop.wav ../../../examples/guide/music/loop.wav
-- log: guide sound ok
require("sound")

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames < 3 then return end
  assert(sfxlen("blip") > 0.05 and sfxlen("blip") <= 0.08, "blip length " .. sfxlen("blip"))
  assert(muslen("theme") > 0.49 and muslen("theme") <= 0.5, "theme length " .. muslen("theme"))
  local ch = sfx("blip", -1, 0.8, 0.5)
  assert(ch < 16, "the blip plays on channel " .. ch)
  log("guide sound ok")
  stop()
end
