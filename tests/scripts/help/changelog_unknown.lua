-- Asking for a version the changelog does not hold is an error that stops the game.
-- err: 1.5 version could not be found in the changelog. Known versions are:
-- crash-log
-- no-log: after
changelog(1.5)
log("after")
