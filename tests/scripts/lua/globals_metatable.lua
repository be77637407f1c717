-- A metatable on the globals table does not reach the engine's own lookups of the callbacks
-- (neither _init nor _draw exists here), which run outside any protected call.
-- count: 2 update
setmetatable(_G, {__index = function(_, k) error("no global " .. tostr(k)) end})
local frames = 0
function _update()
  frames = frames + 1
  log("update")
  if frames == 2 then stop() end
end
