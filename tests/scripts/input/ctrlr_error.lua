-- A controller query without its player is an error report that stops the game.
-- err: 'which' specification needs a player id, its assigned controller will be returned.
-- crash-log
-- no-log: after
newwin("main", 16, 16)
ctrlr("which")
log("after")
