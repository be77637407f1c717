-- The demo game in examples/demo runs for 90 frames and ends cleanly.
-- pack: demo.lua ../../../examples/demo/main.lua
-- args: --frames 90
-- log: Created new window 'bramo demo'.
require("demo.lua")
