-- require of packed and disk scripts gives what they return; execute runs text in the globals.
-- pack: two modules/two.lua
-- pack: none modules/none.lua
-- disk: modules/disk_mod.lua
-- log: require ok
local a, b = require("two")
assert(a == 1 and b == "two", "two results")
assert(required_ran == 1, "the module ran in the globals")
local r = {require("none")}
assert(#r == 0 and none_ran, "no results")
assert(require("modules/disk_mod") == "from disk", "disk module, .lua added")
assert(require("modules/disk_mod.lua") == "from disk", "disk module by full name")
execute("x = 1")
assert(x == 1, "execute sets globals")
assert(execute("return 1") == nil, "execute gives nothing back")
log("require ok")
stop()
