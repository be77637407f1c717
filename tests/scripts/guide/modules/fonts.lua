-- main.lua: the default font and a TrueType font.
function _init()
  newwin("fonts", 160, 90, 4)
  newfnt("fonts/sans.ttf", 12, "sans") -- a TrueType font at 12 pixels, named "sans"
end

function _draw()
  cls(1)
  font()                                -- the default font: y is the top of the line
  local x = print("score ", 4, 4, 33)   -- print returns the x after the text
  print(1200, x, 4, 21)
  bprint("bprint wraps long text inside a box", 4, 20, 80, 25)

  font("sans")                          -- a TrueType font: y is the baseline
  print("Baseline", 4, 70, 33)          -- letters stand on y = 70
  line(0, 70, 159, 70, 14)              -- the baseline, drawn over them
  print("Hello", 100, 12, 21)           -- at y = 12 the capitals reach about y = 3
end
