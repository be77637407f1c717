// pset, pget and spr as games reach them (through the FFI from compiled code) against their C
// bindings: the same pixels, colours, results and warnings for any argument list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gfx/draw_fixture.h"
#include "gfx/surface.h"
#include "lua/lib.h"
#include "lua/lua.h"

namespace bramo::test {
namespace {

// The results of the call it wraps: their count and the first one's type and value.
std::string __kept;
int keep(lua_State* L) {
    const int n = lua_gettop(L);
    __kept = std::to_string(n);
    if (n >= 1) {
        __kept += std::string(" ") + lua_typename(L, lua_type(L, 1));
        if (lua_isnumber(L, 1)) {
            __kept += ' ';
            __kept += std::to_string(lua_tonumber(L, 1));
        }
    }
    return 0;
}

class FfiDraw : public ::testing::Test {
protected:
    test_surface screen{6, 4};
    test_surface sheet{pic({"12345678", "9abcdefg", "hijklmno", "pqrstuvw"}), "sheet"};

    void SetUp() override {
        lua::exe_args_lua(0, nullptr);
        lua::__running = false;
        lua::init_lua();
        ASSERT_TRUE(lua::__init);
        gfx::__surfaces["sheet"] = &sheet.srf;
        // The C bindings under names of their own, to compare with.
        for (const luaL_Reg* r = lua::lib_draw; r->name != nullptr; ++r) {
            lua_pushcfunction(lua::__l, r->func);
            lua_setglobal(lua::__l, ("c_" + std::string(r->name)).c_str());
        }
        lua_register(lua::__l, "keep", keep);
    }
    void TearDown() override {
        lua::shutdown_lua();
        gfx::__surfaces.erase("sheet");
    }

    // Everything a call leaves behind: pixels, colours, its results and the log.
    std::string outcome(const std::string& call, bool with_sheet) {
        fresh_draw_state(&screen.srf);
        screen.fill(0);
        __state->color_a = 3;
        if (with_sheet) lua::do_lua("sprgrid(2, 2) spritesheet('sheet')");
        __kept = "not run";
        // Often enough for the loop to be compiled.
        const std::string log = stdout_of([&] { lua::do_lua("for i = 1, 100 do keep(" + call + ") end"); });
        return screen.picture() + "\ncolours " + std::to_string(__state->color_a) + " " +
               std::to_string(__state->color_b) + "\nresults " + __kept + "\nlog " + log;
    }
};

TEST_F(FfiDraw, GamesReachThemThroughLuaFunctions) {
    for (const char* name : {"pset", "pget", "spr"}) {
        lua_getglobal(lua::__l, name);
        EXPECT_TRUE(lua_isfunction(lua::__l, -1) && !lua_iscfunction(lua::__l, -1)) << name;
        lua_pop(lua::__l, 1);
    }
}

TEST_F(FfiDraw, SameOutcomeAsTheBindingForAnyArguments) {
    const char* args[] = {
        "",
        "1",
        "1, 2",
        "1, 2, nil",
        "1, 2, 9",
        "1, 2, 9, 'x', {}",
        "'1', 2, 9",
        "' 2 ', '0x1', '1e1'",
        "'2x', 1, 9",
        "1.9, -0.5, 265",
        "-1, 3, -7",
        "0/0, 0/0, 0/0",
        "1/0, -1/0, 1/0",
        "1e300, -1e300, 1e300",
        "4294967297, 2, 3",
        "nil, 2, 3",
        "{}, 2, 3",
        "true, 2, 3",
        "1, 2, false",
        "0, 1, 0, 1",
        "1, 0, 0, 1.5, 1",
        "0, 1, 0, 2, 1, true",
        "0, 1, 0, 2, 1, 0, 1",
        "0, 1, 0, 2, 1, nil, 'no'",
        "0, 1, 0, 2, 1, false, false",
        "0, 1, 0, 0/0, 1",
        "0, 1, 0, 1, nil",
        "0, 1, 0, '2', '1'",
        "0, 1, 0, nil, 1",
        "0, -1, -1, 1e300, 1e300, true, true",
        "-1, 1, 0",
        "0/0, 1, 0",
    };
    for (const char* name : {"pset", "pget", "spr"}) {
        for (const char* a : args) {
            for (bool with_sheet : {true, false}) {
                const std::string fast = outcome(std::string(name) + "(" + a + ")", with_sheet);
                const std::string c = outcome("c_" + std::string(name) + "(" + a + ")", with_sheet);
                EXPECT_EQ(fast, c) << name << "(" << a << ")" << (with_sheet ? "" : " without a sheet");
            }
        }
    }
}

}  // namespace
}  // namespace bramo::test
