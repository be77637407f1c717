-- main.lua: plays its music when the game was packed with it, and runs on in silence without.
function _init()
  newwin("optional", 128, 96, 3)
  if file("music/loop.wav") then  -- in data.kwz or on the disk
    newmus("music/loop.wav", "theme")
    music("theme", -1, true)
  end
end

function _draw()
  cls(1)
end
