-- A game presents its window in every screen mode and window mode, at odd sizes, with an overlay
-- of another size, see-through and re-created on top, frame after frame, without an error.
-- log: Created new window 'main'.
-- log: Set hud as overlay surface for main
assert(newwin("main", 64, 48, 3) == true, "newwin")
newsrf(23, 9, "hud")
target("hud")
cls(0)
rectfill(2, 2, 10, 6, 7)
target()
winspec("overlay", "hud", 0)

local steps = {
  function() winspec("smode", "intscale") end,
  function() winspec("lay", 0, 0, 200, 151) end,
  function() winspec("smode", "scale") end,
  function() winspec("smode", "stretch") end,
  function() winspec("smode", "fixed", 2.5, 1.5) end,
  function() winspec("smode", "fixed", 0, 0) end,
  function() winspec("smode", "resize", 2, 2) end,
  function() winspec("lay", 0, 0, 97, 61) end,
  function() winspec("screen", 31, 17) end,
  function() winspec("trsp", 0, false) end,
  function() winspec("top", true) end,
  function() winspec("wmode", "fullscreen") end,
  function() winspec("smode", "intscale") end,
  function() winspec("wmode", "fixed") end,
  function() winspec("overlay", "") end,
}

local frame = 0
function _update()
  frame = frame + 1
  cls(frame % 16)
  pset(frame % 40, frame % 30, 7)
  local step = steps[flr((frame + 1) / 2)]
  if frame % 2 == 1 and step then step() end
  flip()
  if frame > #steps * 2 + 2 then stop() end
end
