-- A winspec word that cannot be set is an error report: it stops the game.
-- err: 'name' is not a valid specification to set.
-- crash-log
-- no-log: after
newwin("main", 8, 8)
winspec("name", "other")
log("after")
