-- The first window plays the start-up animation on its logo sheet and restores the palette; a
-- second window plays nothing.
-- timeout: 90
-- log: Created new window 'main'.
-- count: 2 Created the 96 x 24 surface '__boot_sheet__'.
-- count: 2 Deleted surface '__boot_sheet__'.
-- log: Created new window 'second'.
-- no-log: Window closed before the end of the boot sequence.
-- log: boot ok
palette({ 0xff0000, 0x00ff00, 0x0000ff })
assert(newwin("main", 160, 90) == true, "first window")
local p = palette()
assert(#p == 3 and p[1] % 0x1000000 == 0xff0000, "palette restored")
assert(newwin("second", 32, 32) == true, "second window")
log("boot ok")
stop()
