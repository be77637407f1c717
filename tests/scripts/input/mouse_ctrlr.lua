-- The mouse and controller dispatchers read and set their words; without pads the controller
-- queries give their empty answers. (The pointer is not moved: other tests share the display.)
newwin("main", 16, 16)
assert(mouse("lock") == false, "lock")
assert(mouse("global") == false, "global")
mouse("global", true)
assert(mouse("global") == true, "global set")
mouse("global", false)
mouse("show", false)
assert(mouse("show") == false, "hidden")
mouse("show", 1)
assert(mouse("show") == true, "shown")

assert(ctrlr("count") == 0, "count")
local list = ctrlr("list")
assert(type(list) == "table" and #list == 0, "list")
assert(ctrlr("which", 3) == -1, "which")
assert(ctrlr("name", 42) == "not connected", "name")
ctrlr("assign", 42, 3)
assert(ctrlr("which", 3) == -1, "assign to nothing")

local keys = {}
getinp(function(id) keys[#keys + 1] = id end)
txtinp(function(t) keys[#keys + 1] = t end)
getinp(nil)
txtinp()
function _update() stop() end
