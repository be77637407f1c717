-- Bank text with one ":" is an error report: it unwinds the script and stops the game.
-- err: Couldn't make bank 'b': data string is misformatted.
-- crash-log
-- no-log: not reached
newbnk("b", "1:01")
log("not reached")
