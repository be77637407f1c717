-- A chunk name in use: the error report unwinds the script and stops the game.
-- err: There already exists a memory chunk with the name 'a'.
-- crash-log
-- no-log: not reached
assert(newchk(16, "a") == true, "first newchk")
newchk(16, "a")
log("not reached")
