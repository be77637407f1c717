-- A module packed under "util" (kwzpack --as util util.lua) is found by require("util").
-- pack: game modules/main_with_util.lua
-- pack: util modules/util.lua
-- log: clamped: 255
-- log: done
require("game")
local game_init = _init
function _init()
  game_init()
  log("done")
  stop()
end
