-- Asking for a player that does not exist is an error report: it stops the game, and the player
-- is not created.
-- err: Player 7 doesn't exist.
-- crash-log
-- no-log: after
newwin("main", 16, 16)
defbtn("a", 0, "k:a")
btn("a", 7)
log("after")
