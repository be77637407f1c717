-- Raising the text "STOP" is an ordinary error.
-- err: STOP
-- crash-log
error("STOP", 0)
