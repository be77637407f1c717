-- A game opens a window through a packed ".shader" file, feeds its uniforms and an extra
-- surface, presents it every frame and shoots it through the shader and without it.
-- pack: fx/tint.shader modules/tint.shader
-- log: Created new window 'main'.
-- log: Saved srfshot at through.png
-- log: Saved srfshot at plain.png
-- file: through.png plain.png
-- no-log: Could not lock SDL texture for writing.
assert(newwin("main", 32, 16, 2, "fixed", "intscale", "fx/tint.shader") == true, "newwin")
local extra = newsrf(1, 1, "extra")
shdrf4("tint", 1, 0, 0, 1)
shdri2("shift", 0, 0)
shdrf("gains", {1, 1, 1})
shdrsrf("extra", "extra")
cls(3)
local frames = 0
function _update()
  frames = frames + 1
  if frames == 3 then
    srfshot("through", 64, 32, true)
    srfshot("plain", 1)
    stop()
  end
end
