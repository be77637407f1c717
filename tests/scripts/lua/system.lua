-- System queries: battery, language, clipboard; duplicate logs.
-- log: system ok
-- file: log_dupe_000.txt log_dupe_001.txt mine_000.txt
-- own-display
local percent, on_battery, seconds = sysbat()
assert(type(percent) == "number" and type(on_battery) == "boolean" and type(seconds) == "number", "sysbat")
local language, country = syslang()
assert(language == nil or type(language) == "string", "language")
assert(country == nil or type(country) == "string", "country")
assert(language ~= nil or country == nil, "no country without language")
clipboard("hello")
assert(clipboard() == "hello", "clipboard round trip")
clipboard(nil)
assert(clipboard() == "", "clipboard(nil) empties it")
logdupe()
logdupe()
logdupe("mine")
log("system ok")
stop()
