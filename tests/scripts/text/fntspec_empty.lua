-- fntspec without a word is an error that stops the game.
-- err: Please use a valid specification for fntspec() call.
-- crash-log
fntspec()
log("not reached")
