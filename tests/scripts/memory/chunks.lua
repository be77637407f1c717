-- Chunks from scripts: creation selects, names read by the text rule, resizing, deletion of the
-- current chunk, and chunks with their bytes and selection surviving the reset of a new run.
-- log: Created new memory chunk 'keep'.
-- log: Running...
-- warn: Attempt to use inexistant chunk 'nope'.
-- log: chunks ok
-- count: 1 Created new memory chunk 'keep'.

local function name() return (chkinfo()) end

if name() == "keep" then
  -- Second run: the engine and the Lua state were reset, the chunk and its selection were not.
  assert(peek(0) == 42 and peek(3) == 7, "bytes survive the reset of a run")
  local _, size = chkinfo()
  assert(size == 4, "size survives the reset of a run")

  -- Creation selects; the old selection is left.
  assert(newchk(16, "c") == true and name() == "c", "newchk selects the new chunk")
  local n, size2, used, free = chkinfo()
  assert(size2 == 16 and used == 0 and free == 16, "chkinfo of a chunk without requests")

  -- Selection: nil and the empty text do nothing, an unknown name warns and keeps the selection.
  chunk(nil)
  chunk("")
  chunk("nope")
  assert(name() == "c", "selection kept")
  chunk("keep")
  assert(name() == "keep" and peek(0) == 42, "chunk() selects by name")
  -- Numbers name chunks by their text.
  assert(newchk(2, 5) == true and name() == "5", "a number names a chunk by its text")
  chunk("keep")
  chunk(5)
  assert(name() == "5", "chunk(5) selects the chunk '5'")

  -- A name that is neither text nor number is the empty text: registered, never selected.
  chunk("c")
  assert(newchk(8, {}) == true, "newchk with a table name makes the chunk ''")
  assert(name() == "c", "the chunk '' is not selected")
  chunk({})
  assert(name() == "c", "chunk({}) does nothing")

  -- Resizing the current chunk.
  wipe(3)
  assert(modchk(32) == true, "modchk grows")
  local _, grown = chkinfo()
  assert(grown == 32 and peek(15) == 3, "grown chunk keeps its bytes")
  poke(31, 9)
  assert(peek(31) == 9, "the grown part is usable")
  assert(modchk(8) == true, "modchk shrinks")
  local _, shrunk = chkinfo()
  assert(shrunk == 8 and peek(8) == 0 and peek(7) == 3, "shrunk chunk")
  poke(8, 1)
  assert(peek(8) == 0, "nothing is written past the shrunk end")

  -- Deleting the current chunk leaves another existing chunk current.
  delchk("c")
  local after = name()
  assert(after ~= "c", "the deleted chunk is no longer current")
  assert(after == "keep" or after == "5" or after == "_bramo_" or after == "", "another chunk is current")
  chunk("c")
  assert(name() == after, "the deleted chunk cannot be selected")

  log("chunks ok")
  stop()
else
  -- First run: the start-up chunk is the reserved one.
  assert(name() == "_bramo_", "the reserved chunk is current at start-up, got " .. name())
  assert(newchk(4, "keep") == true, "newchk")
  poke(0, 42)
  poke(3, 7)
  run()
end
