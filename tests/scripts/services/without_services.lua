-- On a machine without Steam or Discord both start requests fail with their warnings, and every
-- other action is a quiet no-op with neutral results.
-- warn: Could not initialize Steam API.
-- warn: 'achievements' is not a known steam API action.
-- warn: Could not initialize Discord API.
-- warn: 'bogus' is not a known parameter for Discord activity.
-- warn: 'status' is not a known discord API action.
-- warn: Discord application id 'soon' is not a whole number within 64 bits.
-- no-log: Steam API initialized.
-- no-log: Steam API shut down.
-- no-log: Setting Steam achievement: WIN
-- no-log: OK

assert(steam() == false, "steam before init")
assert(steam("init") == false, "steam init fails")
assert(steam() == false, "steam after a failed init")
steam("set_achievement", "WIN")
steam("set_stat_int", "kills", 3)
steam("set_stat_float", "dist", 2.5)
assert(steam("get_achievement", "WIN") == false, "achievement reads false")
assert(steam("get_stat_int", "kills") == 0, "int stat reads 0")
assert(steam("get_stat_float", "dist") == 0, "float stat reads 0")
steam("detect_overlay", function() end)
assert(type(___steamoverlay_foo) == "function", "overlay callback kept")
steam("achievements")

assert(discord() == false, "discord before init")
assert(discord("init", "123456789012345678", true) == false, "discord init fails")
assert(discord() == false, "discord after a failed init")
discord("activity", {name = "x", bogus = 1})
discord("status")
assert(discord("init", "soon") == false, "a bad id is refused")

-- A frame step with both services down.
bramo_step()
stop()
