-- The guide's memory example runs, logs what the guide says it logs and ends by itself; the
-- surface made in its own chunk leaves the game's save bytes as they were.
-- pack: memory modules/memory.lua
-- log: 07B004FFFFFFFF00
-- log: 1200 -1
-- log: 9 8 pictures
-- log: save 07B004FFFFFFFF00
require("memory")
