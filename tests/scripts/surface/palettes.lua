-- Palettes and colours from scripts: tables, presets, PNG images, rgb and hsv as signed numbers.
-- log: palettes ok
-- pack: pic.png ../../fixtures/red_blue_2x2.png
local function eq(have, want, what)
  assert(have == want, what .. ": got " .. tostr(have) .. ", want " .. tostr(want))
end

local function same(list, want, what)
  eq(#list, #want, what .. " length")
  for i = 1, #want do eq(list[i], want[i], what .. " entry " .. i) end
end

-- The default palette: 34 colours without alpha.
local default = palette()
eq(#default, 34, "default length")
eq(default[1], 0x000000, "default first")
eq(default[34], 0xFFFFFF, "default last")

-- A table of colours; rgb and hsv results and plain 0xRRGGBB are both taken.
eq(palette({0xff0000, rgb(0, 255, 0)}), 2, "two colours")
same(palette(), {0xff0000, 0x00ff00}, "two colours back")
eq(palette({0x123456, "x", hsv(0, 255, 255)}), 3, "a non-number entry is black")
same(palette(), {0x123456, 0x000000, 0xff0000}, "entries")
local many = {}
for i = 1, 300 do many[i] = i end
eq(palette(many), 256, "only 256 colours")
eq(palette()[256], 256, "the 256th colour")

-- Presets and PNG images by name; other values change nothing.
eq(palette("tesk8"), 16, "preset")
eq(#palette(), 16, "preset length")
local results = {palette(5)}
eq(#results, 0, "a number is no preset and gives nothing back")
eq(#palette(), 16, "still the preset")
eq(palette("pic.png"), 2, "png palette")
same(palette(), {0xff0000, 0x0000ff}, "png colours")

-- Colours are signed 32-bit numbers with alpha set.
eq(rgb(0, 0, 0), -16777216, "black")
eq(rgb(255, 0, 0), -65536, "red")
eq(rgb(255, 255, 255), -1, "white")
eq(rgb(256, 0, 0), rgb(0, 0, 0), "bytes keep their low 8 bits")
eq(hsv(0, 255, 255), rgb(255, 0, 0), "hue 0")
eq(hsv(85, 255, 255), rgb(1, 255, 0), "hue 85 is not pure green")
eq(hsv(255, 255, 255), rgb(255, 0, 5), "hue 255")
eq(hsv(0, 0, 128), rgb(128, 128, 128), "grey")

log("palettes ok")
stop()
