-- A required script that does not compile: "require failed: " and the compile message.
-- pack: bad modules/bad_syntax.lua
-- err: require failed: [string "x = = 1..."]:1:
-- crash-log
-- no-log: not reached
require("bad")
log("not reached")
