// Error reports made inside Lua unwind the engine's C++ frames between the report and the
// protected call. Destructors must run on the way: tests/lua.cmake runs this suite once more with
// the leak checker on, where a skipped destructor shows as a leaked text buffer.
#include <gtest/gtest.h>

#include <string>

#include "lua/lua.h"
#include "support/program.h"

using namespace bramo;

namespace {

TEST(Unwind, ReportsInsideLuaUnwindThroughEngineFramesAndTheirDestructorsRun) {
    lua::exe_args_lua(0, nullptr);
    lua::init_lua();
    ASSERT_TRUE(lua::__init);
    // Long texts, so that every engine text on the way holds heap memory.
    const std::string long_text(300, 'x');
    const std::string cases[] = {
        // the runtime's own frames: execute -> do_lua -> _pcall -> report
        "execute('error(\"" + long_text + "\", 0)')",
        "execute('execute(\"rlog(\\'" + long_text + "\\')\")')",
        // the path resolver's frames: require -> _load_file -> get_path -> report
        "require('" + long_text + "')",
        // the core's frames: export_bin -> report
        "export('')",
        "rlog('" + long_text + "')",
    };
    for (int round = 0; round < 20; ++round) {
        for (const auto& code : cases) {
            testing::internal::CaptureStdout();
            const int status = lua::do_lua(code);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(status, 2) << code;
            EXPECT_EQ(out.rfind("ERR ", 0), 0u) << code << "\n" << out;
            EXPECT_EQ(lua::__lua_depth, 0);
            EXPECT_FALSE(lua::__in_lua);
        }
    }
    lua::shutdown_lua();
}

}  // namespace
