log("stopper runs")
stop()
log("stopper goes on")
