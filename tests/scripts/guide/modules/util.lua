-- util.lua: a module returns a table of functions.
local util = {}

function util.clamp(v, lo, hi)
  return mid(lo, hi, v)
end

return util
