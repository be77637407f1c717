-- A main script that does not compile: its message is reported, and with no console open the
-- program ends on its own instead of idling without a window or a game.
-- err: :8: '=' expected near 'does'
-- log: Running...
-- log: Quitting required.
-- log: main loop exit
-- timeout: 20
this does not compile
