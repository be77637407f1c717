-- all() of a value that is not a table raises its message, with the position in the prelude.
-- err: Wrong value type, all() expects a table.
-- crash-log
-- no-log: not reached
for v in all(5) do end
log("not reached")
