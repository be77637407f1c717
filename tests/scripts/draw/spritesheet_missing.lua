-- Naming a surface that does not exist as the spritesheet is an error: the game stops there.
-- err: Cannot set inexistent surface 'nope' as spritesheet.
-- crash-log
-- no-log: after
spritesheet("nope")
log("after")
