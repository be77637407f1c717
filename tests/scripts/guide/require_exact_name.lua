-- A module packed under "util" (kwzpack --as util util.lua) is found by require("util"), and the
-- guide's example ends by itself.
-- pack: game modules/main_with_util.lua
-- pack: util modules/util.lua
-- log: clamped: 255
-- count: 1 Quitting required.
require("game")
