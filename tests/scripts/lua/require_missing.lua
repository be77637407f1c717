-- require of a script found neither packed nor on the disk stops the game.
-- err: Could not find 'nowhere
-- crash-log
-- no-log: not reached
function _init()
  require("nowhere")
  log("not reached")
end
