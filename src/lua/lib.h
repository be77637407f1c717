#pragma once
// The script library: the environment of a fresh state and the families of global functions.
// Each family lives in src/lua/lib_<family>.cpp and ends with its registration table; a new
// family is declared here and added to __families in src/lua/libs.cpp.
//
// An error report inside a binding raises a Lua error that unwinds the binding's C++ frames
// (destructors run): hold locks, files and buffers in scoped guards, never catch(...), and never
// let a guard's destructor change the Lua stack (the error value in flight sits on its top).
#include <lua.hpp>

namespace bramo::lua {

// --- Families (each table ends with {nullptr, nullptr}) ---
// Runtime control, system, log and debug.
extern const luaL_Reg lib_runtime[];
// Surfaces and palettes.
extern const luaL_Reg lib_surface[];
// Maths and time.
extern const luaL_Reg lib_math[];
// Memory chunks, values, ranges and hex text.
extern const luaL_Reg lib_memory[];
// Files and folders.
extern const luaL_Reg lib_file[];
// Fonts and text.
extern const luaL_Reg lib_text[];
// Drawing state, primitives and sprites.
extern const luaL_Reg lib_draw[];
// Windows: newwin, delwin, window, flip, winspec.
extern const luaL_Reg lib_window[];
// Input: btn, btnp, btnr, btnv, inpnum, getinp, txtinp, mouse, ctrlr and their kin.
extern const luaL_Reg lib_input[];
// Audio: sounds, music, channels and volumes.
extern const luaL_Reg lib_audio[];
// GIF recording.
extern const luaL_Reg lib_gif[];
// Data banks.
extern const luaL_Reg lib_bank[];
// Steam and Discord.
extern const luaL_Reg lib_services[];
// Manual and help.
extern const luaL_Reg lib_help[];

// Every family in registration order, the runtime family first; ends with nullptr.
extern const luaL_Reg* const __families[];

// The Steam overlay bridge: calls the script's overlay callback, when one is kept, with the
// overlay's state.
void _lua_steamoverlay(bool active);

// --- Drawing through the FFI (src/lua/ffi_draw.cpp) ---
// Builds the Lua functions that take pset, pget and spr to the engine through the FFI, falling
// back to the C bindings; it needs the standard library, so it runs before the prelude and keeps
// them in the registry. Without the FFI nothing changes.
void _ffi_prepare(lua_State* L);
// Puts the prepared functions in place of their bindings' globals.
void _ffi_install(lua_State* L);

// --- Building the environment ---
// The whole environment of a fresh state: utilities and prelude, then every family.
void llibs(lua_State* L);
// Standard libraries, is_table, the prelude and IN_EXPORT.
void _set_utilities(lua_State* L);
// Native test for tables that the prelude captures: true when argument 1 is a table.
int _is_table(lua_State* L);

}  // namespace bramo::lua
