-- chnlfx with a word it does not know: nothing for an empty list, an error for a channel.
-- err: bogus is not a valid parameter for chnlfx.
-- crash-log
-- log: empty list passed
-- no-log: after
chnlfx({}, "bogus", 1)
log("empty list passed")
chnlfx(0, "bogus", 1)
log("after")
