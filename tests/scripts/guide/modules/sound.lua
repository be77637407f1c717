-- main.lua: music that loops, and a sound effect on a key.
function _init()
  newwin("sound", 128, 96, 3)
  newsfx("sfx/blip.wav", "blip")     -- a WAV sound effect, named "blip"
  newmus("music/loop.wav", "theme")  -- music: WAV or MP3
  music("theme", -1, true, 1.5)      -- loop it on a free channel, fading in over 1.5 seconds
  defbtn("beep", 0, "k:space, c:a")
end

function _update()
  if btnp("beep") then
    sfx("blip", -1, 0.8, rnd(2) - 1) -- any free channel, 80 % volume, a random pan
  end
end

function _draw()
  cls(1)
  print("space: blip", 4, 4, 33)
end
