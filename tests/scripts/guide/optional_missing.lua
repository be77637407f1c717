-- The guide's optional-file example, packed without its music: the lookup gives nil with a
-- warning, nothing tries to load the file, and the game runs on without an error.
-- pack: optional modules/optional.lua
-- warn: Could not open file 'music/loop.wav': No such file or directory.
-- no-log: Loaded music 'theme' from file 'music/loop.wav'
-- log: guide optional ok
require("optional")

local game_draw, frames = _draw, 0
function _draw()
  game_draw()
  frames = frames + 1
  if frames == 3 then
    assert(muslen("theme") == 0, "no music")
    log("guide optional ok")
    stop()
  end
end
