-- Call orders in the real program: the current surface, font, chunk and window are deleted and
-- drawing goes on over several frames; a chunk under a surface and a font is resized.
-- log: orders done
local frame = 0
local function draw_all()
  cls(3) pset(1, 1, 5) pget(1, 1) line(-5, -5, 50, 50, 7) rect(0, 0, 9, 9) rectfill(2, 2, 6, 6)
  circ(4, 4, 3) circfill(4, 4, 3) tri(0, 0, 8, 0, 4, 8) trifill(0, 0, 8, 0, 4, 8)
  print("hi \255 there", 0, 0, 7) bprint("wrap me please", 0, 0, 4) strwidth("abc")
  srfname() srfsize() srfmem() expfnt() fntspec("h") chkinfo() peek(0) poke(0, 1)
end
function _update()
  frame = frame + 1
  if frame == 1 then
    newchk(4096, "oc")
    chunk("oc")
    newsrf(16, 16, "os", 0)
    newfnt(expfnt(), "of", 512)
    target("os") font("of")
    draw_all()
    modchk(2048) draw_all()
    delsrf("os") draw_all()
    delfnt("of") draw_all()
    delchk("oc") draw_all()
  elseif frame == 2 then
    newwin("ow", 16, 16, 1)
    window("ow") draw_all() flip()
    delwin("ow") draw_all()
  elseif frame == 3 then
    log("orders done")
    stop()
  end
end
function _draw() draw_all() end
