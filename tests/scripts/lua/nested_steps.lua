-- A game whose _update runs a frame step of its own nests steps without end. The step beyond the
-- limit is refused with a report, which stops the game like any error: one report with one
-- traceback, the crash log, and a normal end of the program.
-- err: Can't step: more than 64 frame steps inside one another.
-- crash-log
-- count: 1 Quitting required.
-- log: main loop exit
-- log: Ending Log.
-- timeout: 30
function _update() bramo_step() end
