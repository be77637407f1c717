-- fntspec without a word is an error that stops the game.
-- err: Please use a valid specification for fntspec() call.
-- crash-log
-- no-log: not reached
fntspec()
log("not reached")
stop()
