-- reset() replaces the state the script runs in, so it happens at the start of the next frame:
-- the rest of the frame runs, then the game's _shutdown is called and a fresh state takes over.
-- log: after reset
-- log: draw
-- log: shutdown
-- count: 1 shutdown
-- count: 1 update
function _update()
  log("update")
  reset()
  log("after reset")
end
function _draw() log("draw") end
function _shutdown()
  log("shutdown")
  -- Ends the program: the reset withdrew no quit request yet made.
  stop()
end
