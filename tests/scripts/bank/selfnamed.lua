-- A ".bnk" file whose text names itself stops with an error instead of reading forever.
-- disk: loop.bnk
-- err: Couldn't make bank 'b': 'loop.bnk' names itself.
-- crash-log
-- no-log: not reached
newbnk("b", "loop.bnk")
log("not reached")
