-- An MP3 whose rate changes half-way is refused with error code -5; the report stops the game.
-- pack: rates.mp3
-- err: Failed to load mp3 data: error code -5
-- crash-log
-- no-log: after
newmus("rates.mp3", "r")
log("after")
