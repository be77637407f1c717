-- A game that calls reset() and nothing else: the reset calls its _shutdown and leaves no game
-- code, no window and no console, so the program ends on its own instead of idling unseen.
-- log: shutdown
-- log: Quitting required.
-- log: main loop exit
-- count: 1 shutdown
-- timeout: 20
function _shutdown() log("shutdown") end
reset()
