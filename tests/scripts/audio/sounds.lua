-- Every audio function through the real program with SDL's dummy driver: sounds from the project
-- data and from the disk, WAV converted and MP3 decoded, playing, steering, progress and volumes.
-- pack: beep.wav
-- pack: packed.mp3 tone.mp3
-- disk: tone.mp3 tone8.wav
-- log: Loaded sfx '0' from file 'beep.wav'
-- warn: Replacing previous 'b' sfx.
-- log: Loaded music '0' from file 'packed.mp3'
-- log: Loaded music 'd' from file 'tone.mp3'
-- log: Loaded music 'w' from file 'tone8.wav'
-- warn: Tried to play inexistant sfx 'nope'.
-- warn: nxtmusic call failed: 16 is not a valid channel.
-- warn: Sfx 'gone' doesn't exist.
-- log: audio ok
local function eq(have, want, what)
  assert(have == want, what .. ": got " .. tostr(have) .. ", want " .. tostr(want))
end

-- Loading: trailing silence trimmed from the effect, exact MP3 length, 8-bit WAV converted.
eq(newsfx("beep.wav"), "0", "automatic name")
eq(sfxlen("0"), 0.01, "441 frames at 44100 Hz")
eq(newsfx("beep.wav", "b", 0.5), "b", "named")
eq(newsfx("beep.wav", "b"), "b", "replaced")
eq(newmus("packed.mp3"), "0", "music numbering of its own")
eq(muslen("0"), 0.5, "11025 mono samples at 22050 Hz")
eq(newmus("tone.mp3", "d"), "d", "from the disk")
eq(muslen("d"), 0.5, "the same file from the disk")
eq(newmus("tone8", "w"), "w", "8-bit mono from the disk, the extension added")
assert(muslen("w") > 0.19 and muslen("w") < 0.21, "converted length " .. muslen("w"))
eq(newmus("beep.wav", "disk"), "disk", "a WAV loaded as music")

-- Playing on an idle mixer.
eq(sfx("0"), 0, "first free channel")
eq(sfx("b", nil), 1, "nil picks")
eq(sfx("b", 256), 0, "256 narrows to 0")
eq(sfx("nope"), 255, "unknown")
eq(sfx("b", 3, 0), 255, "volume 0")
eq(music("0", 5, true), 5, "music")
eq(nxtmusic("w", 16), 255, "channel 16")
eq(nxtmusic("w"), 5, "queued on the music channel")
eq(music("", 6), 6, "an empty name keeps a silent music channel")
eq(#{music()}, 0, "music() returns nothing")

-- Progress: idle and out of range 0; a looping track advances; a paused one stands still.
eq(chnlprog(7), 0, "idle")
eq(chnlprog(20), 0, "out of range")
eq(music("0", 7, true), 7, "looping track")
local frames, prog = 0, 0
function _update()
  frames = frames + 1
  prog = chnlprog(7)
  if prog > 0 or frames > 1200 then
    assert(prog > 0 and prog < 0.5 + 1, "progress " .. prog)
    chnlfx({7}, "speed", 0)
    local held = chnlprog(7)
    eq(chnlprog(7), held, "paused")
    chnlfx(7, "speed", 1)
    -- Settings on lists, the lock span, volumes, unloading.
    chnlfx({1, "x", 3}, "pan", -1)
    chnlfx({}, "bogus", 1)
    lockaudio()
    eq(sfx("0", 10), 10, "inside the lock span")
    eq(sfx("0", 11), 11, "inside the lock span")
    unlockaudio()
    eq(sfxvol(), 1, "full")
    sfxvol(0.5)
    eq(sfxvol(), 0.5, "half")
    musvol(0.25, "0")
    eq(musvol(), 1, "a sound's own volume leaves the global one")
    delmus("0")
    delsfx("0")
    eq(sfxlen("gone"), 0, "unknown length")
    log("audio ok")
    stop()
  end
end
