-- A module packed as "util.lua" is not found by require("util"): names are looked up exactly.
-- pack: game modules/main_with_util.lua
-- pack: util.lua modules/util.lua
-- log: Found 'util.lua' chunk.
-- err: Could not find 'util.lua'.
-- crash-log
-- no-log: clamped: 255
require("game")
