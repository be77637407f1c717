-- The script forms of srfshot on a renderer window.
-- log: Saved srfshot at one.png
-- log: Saved srfshot at wide.png
-- log: Saved srfshot at half.png
-- log: Saved srfshot at flag.png
-- warn: srfshot() failed: dimensions should be above 0.
-- file: one.png wide.png half.png flag.png
-- no-log: Saved srfshot at nothing.png
newwin("main", 64, 48, 1, "fixed", "stretch")
srfshot("nothing")
srfshot("nothing", 0)
srfshot("one", 1)
srfshot("wide", 320, 240)
srfshot("half", 0.5)
srfshot("flag", 2, true)
srfshot("zero", 0, 5, false)
stop()
