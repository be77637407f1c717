-- The five GIF functions in the real program: their forms and defaults, the ring, playback into a
-- surface, and the files and warnings of endgif.
-- warn: No gif to end, no gif buffer was allocated.
-- log: Done writing gif file rec.gif!
-- log: Done writing gif file rec2.gif!
-- warn: Couldn't make gif, gif scale cannot be 0.
-- warn: Couldn't make gif buffer, max frame count cannot be 0.
-- log: gif ok
-- file: rec.gif rec2.gif
local function eq(have, want, what)
  assert(have == want, what .. ": got " .. tostr(have) .. ", want " .. tostr(want))
end

newsrf(8, 6, "c")
target("c")
eq(newgif(4, 3), true, "newgif with the defaults")
eq(giflen(), 0, "nothing recorded yet")
-- The frame: pixel (x, y) = 4y + x + 1.
cls()
for y = 0, 2 do for x = 0, 3 do pset(x, y, 4 * y + x + 1) end end
gifframe()
eq(giflen(), 1, "one frame")

cls() gifstream(0, 2, 1)
eq(pget(2, 1), 1, "unscaled top-left") eq(pget(5, 3), 12, "unscaled bottom-right") eq(pget(1, 1), 0, "left of it")
cls() gifstream(0, 0, 0, 8, 6)
eq(pget(1, 1), 1, "doubled") eq(pget(7, 5), 12, "doubled corner") eq(pget(2, 2), 6, "doubled middle")
cls() gifstream(0, 0, 0, 4, 4, 1, 1, 2, 2)
eq(pget(0, 0), 6, "sub-rectangle") eq(pget(3, 3), 11, "sub-rectangle corner")
cls() gifstream(0, 0, 0, 8)
local zeros = "h8:"
for _ = 1, 48 do zeros = zeros .. "0" end
eq(expsrf(), zeros, "a missing height draws nothing")
-- The camera moves playback, not recording.
camera(1, 1) cls() gifstream(0, 1, 1) camera()
eq(pget(0, 0), 1, "playback minus the camera")

-- The default ring holds 240 frames.
for _ = 1, 300 do gifframe() end
eq(giflen(), 240, "300 frames into 240 slots")
-- newgif(0, 0) records frames of no pixels; only newgif(0, 0, 0) ends the recording.
eq(newgif(0, 0), true, "0 x 0 frames")
gifframe() gifframe() gifframe()
eq(giflen(), 3, "0 x 0 frames are held")
eq(newgif(0, 0, 0), true, "end")
eq(giflen(), 0, "ended")
endgif("none")

eq(newgif(4, 3, 60, 0.1), true, "60 frames of 10 hundredths")
gifframe() gifframe(-1, -1)
endgif("rec")
endgif("rec2", 2)
endgif("rec3", 0)
-- Read up to the first zero byte: the signature and the low byte of the width.
eq(file("rec.gif"), "GIF89a\4", "header at scale 1")
eq(file("rec2.gif"), "GIF89a\8", "header at scale 2")
eq(newgif(4, 3, 0), false, "no slots")
eq(giflen(), 2, "a refusal keeps the recording")
log("gif ok")
stop()
