-- Memory: a chunk of the game's own, values, hex text, and a surface's pixels.
newchk(256, "save")            -- 256 bytes for the game's own data, now the current chunk
poke(0, 7)                     -- one byte
poke2(1, 1200)                 -- two bytes, little-endian
poke4(3, -1)                   -- four bytes
log(read(0, 8))                -- "07B004FFFFFFFF00"
log(peek2(1) .. " " .. peek4(3)) -- "1200 -1"
local saved = read(0, 256)     -- the whole chunk as text, e.g. for a save file

newchk(64, "pictures")         -- another chunk, now current: the surface goes there, not in "save"
local name = newsrf(4, 2)      -- a 4 x 2 surface in the current chunk
target(name)
cls()                          -- a new surface is not cleared: clear it before use
local addr, size, where = srfmem(name)
poke(addr + 5, 9)              -- row 1, column 1 becomes colour 9
log(pget(1, 1) .. " " .. size .. " " .. where) -- "9 8 pictures"
target()

chunk("save")                  -- back to the game's own bytes, untouched by the surface
log("save " .. read(0, 8))     -- "save 07B004FFFFFFFF00"
stop()                         -- without a window nothing else ends the game: end it here
