// The list of script families registered in every fresh state.
#include "lua/lib.h"

namespace bramo::lua {

const luaL_Reg* const __families[] = {
    lib_runtime,
    lib_surface,
    lib_math,
    lib_memory,
    lib_file,
    lib_text,
    lib_draw,
    lib_window,
    lib_input,
    lib_audio,
    lib_gif,
    lib_bank,
    lib_services,
    lib_help,
    nullptr,
};

}  // namespace bramo::lua
