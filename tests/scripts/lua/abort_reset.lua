-- A failed assert inside _shutdown called by a reset (not during the program's shutdown) runs the
-- engine shutdown once, without calling _shutdown again, and exits 1.
-- exit: 1
-- log: shutdown
-- abort: Assert Failed: in shutdown
-- log: Initiating shutdown.
-- count: 1 shutdown
-- count: 1 Initiating shutdown.
function _update() reset() end
function _shutdown()
  log("shutdown")
  assert(false, "in shutdown")
end
