-- main.lua: uses util.lua, packed under the name "util".
local util = require("util")

function _init()
  log("clamped: " .. util.clamp(300, 0, 255)) -- "clamped: 255"
  stop() -- no window: end the game here
end
