-- The guide's first game started as "bramo 30" ends by itself after its 30th frame, without an
-- error and with status 0.
-- pack: hello modules/hello.lua
-- args: 30
-- log: update 30
-- no-log: update 31
require("hello")

local game_update, frames = _update, 0
function _update()
  frames = frames + 1
  log("update " .. frames)
  game_update()
end
