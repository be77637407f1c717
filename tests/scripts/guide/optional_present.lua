-- The guide's optional-file example, packed with its music: the lookup finds it and the music
-- plays.
-- pack: optional modules/optional.lua
-- pack: music/loop.wav ../../../examples/guide/music/loop.wav
-- log: Loaded music 'theme' from file 'music/loop.wav'
-- log: guide optional ok
require("optional")

local game_init = _init
function _init()
  game_init()
  assert(muslen("theme") > 0.49, "the music is loaded")
  log("guide optional ok")
  stop()
end
