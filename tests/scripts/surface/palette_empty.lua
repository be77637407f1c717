-- An empty colour table is refused with an error, which stops the game.
-- err: Cannot use an empty palette.
-- crash-log
-- no-log: not reached
palette({})
log("not reached")
