-- The start-up chunk holds the default font's glyphs. Shrinking it to exactly the end of its last
-- request keeps every glyph inside and printing reads up to the chunk's last byte; shrinking it to
-- one byte would cut into the glyphs and is refused, so nothing can read outside the chunk. The
-- sanitizers watch the whole run.
-- err: Failed to resize '_bramo_' to 1 bytes: it would cut into req 'default_font'.
-- crash-log
-- log: modchk font printed
-- no-log: not reached
local name, size, used = chkinfo()
assert(name == "_bramo_", "the reserved chunk is current at start-up")
assert(size >= used and used > 1, "the reserved chunk holds the default font")

local all = ""
for c = 32, 126 do all = all .. chr(c) end
assert(modchk(used) == true, "modchk to the end of the last request")
local _, now = chkinfo()
assert(now == used, "the chunk ends where its last request ends")
print(all, 0, 0)
print(all, -3, 2, 7)
-- Without a window the target is the 1x1 placeholder: moving the last glyph over its one pixel
-- reads every bit of it, and the last glyph's bits are the chunk's last bytes.
for dx = -8, 0 do
  for dy = -12, 0 do print("~}", dx, dy) end
end
bprint(all .. " " .. all, 0, 0, 40)
assert(strwidth(all) > 0, "the default font measures text")
log("modchk font printed")

modchk(1)
log("not reached")
