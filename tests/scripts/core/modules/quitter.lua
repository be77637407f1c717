-- Requests quitting the only way a script has so far: stop() (which also ends this module).
stop()
