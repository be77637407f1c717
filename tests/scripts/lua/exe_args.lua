-- The command line reaches scripts as EXE_ARGS, indexed from 0 (the program path first).
-- args: one two
-- log: exe_args ok
assert(EXE_ARGS ~= nil, "EXE_ARGS")
assert(type(EXE_ARGS[0]) == "string" and find(EXE_ARGS[0], "bramo") ~= nil, "program path at 0")
assert(EXE_ARGS[1] == "one" and EXE_ARGS[2] == "two" and EXE_ARGS[3] == nil, "arguments")
log("exe_args ok")
stop()
