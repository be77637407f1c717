-- The guide's memory example runs and logs what the guide says it logs.
-- pack: memory modules/memory.lua
-- log: 07B004FFFFFFFF00
-- log: 1200 -1
-- log: 9 8 save
require("memory")
stop()
