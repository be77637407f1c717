-- The reserved chunk cannot be deleted by a script.
-- err: The '_bramo_' chunk may only be freed internally, from shutting down.
-- crash-log
-- no-log: not reached
delchk("_bramo_")
log("not reached")
