-- A quit request made inside _update ends the program only after the whole frame step: _draw
-- still runs, and so does the frame limiter, whose wait for a 1 s frame shows in dt() (as 0.999
-- when the millisecond counter ticks short, as the limiter does not wait again). The request
-- comes from a required module's stop(); resume() lets the game run on in this frame.
-- pack: quitter modules/quitter.lua
-- log: update
-- log: Quitting required.
-- log: draw
-- log: main loop exit
-- log: timed
-- count: 1 update
-- count: 1 draw
-- count: 1 Quitting required.
function _update()
  log("update")
  fpslimit(1)
  require("quitter")
  resume()
end
function _draw() log("draw") end
function _shutdown()
  assert(dt() >= 0.999, "the quitting frame was timed, dt " .. dt())
  log("timed")
end
