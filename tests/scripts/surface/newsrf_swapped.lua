-- newsrf(name, data) reads the name as the data text, which has no colon: an error.
-- err: Couldn't make surface 'h2:0123': data string is misformatted.
-- crash-log
-- no-log: not reached
newsrf("a", "h2:0123")
log("not reached")
