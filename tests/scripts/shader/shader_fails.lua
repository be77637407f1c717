-- A shader that does not compile, then one that does not link: the window stays and presents
-- every frame; rebuilding with a good source works; a missing file is an error of its own and
-- leaves the window on the renderer.
-- warn: Couldn't find 'nothing' uniform in shader.
-- err: Could not load shader 'none.shader'.
-- crash-log
assert(newwin("main", 16, 16, 2, "fixed", "intscale", "#version 150 core\nvoid main() { broken }") == true, "newwin")
flip()
shader("#version 150 core\nout vec4 outColor;\nvec4 f();\nvoid main() { outColor = f(); }")
flip()
shader("#version 150 core\nout vec4 outColor;\nvoid main() { outColor = vec4(1.0); }")
shdrf("nothing", 1)
shdrf("nothing", 2)
flip()
shader()
flip()
shader("none.shader")
