log("second main")
function _init() log("second init") end
function _update()
  log("second update")
  stop()
end
