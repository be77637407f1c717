-- Preset names are case-sensitive: an unknown one is an error, which stops the game.
-- err: 'TESK8' isn't a preset palette.
-- crash-log
-- no-log: not reached
palette("TESK8")
log("not reached")
