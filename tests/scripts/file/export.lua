-- export from a script: the export-info file beside the game lists what goes where; the export
-- folder gets the data file with the packed module and the copied file, and the export is done.
-- disk: modules/export/main_export_info modules/export/lib.lua
-- log: treating lib
-- log: treating notes/readme.txt
-- log: excluding notes/secret.txt
-- log: Export done!
-- file: modules/export/game_linux/data.kwz modules/export/game_linux/notes/readme.txt

-- The listed files lie in modules/export, which the script makes the current folder.
cd("modules/export")
mkdir("notes")
file("notes/readme.txt", "read me\n")
file("notes/secret.txt", "no")
export("game")
cd("../..")
assert(file("modules/export/game_linux/notes/readme.txt") == "read me\n", "the copy is in the export folder")
assert(file("modules/export/game_linux/notes/secret.txt") == nil, "an ignored file is not exported")
-- The data file begins with the blob's length, big-endian: a small blob's first byte is zero, so
-- the file reads as the empty text (not nil, which a missing file gives).
assert(file("modules/export/game_linux/data.kwz") == "", "the data file was written")
stop()
