#pragma once
// Graphics with the video subsystem up (under Xvfb in the test run), for tests that open real
// windows. The tests act as the user by pushing the window events a window manager would send.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/boot.h"
#include "gfx/fixture.h"
#include "gfx/present.h"
#include "gfx/window.h"
#include "input/input.h"
#include "lua/lua.h"

namespace bramo::test {

class Win : public Gfx {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The first window of each test would play four seconds of start-up animation; its own
        // tests turn it back on.
        __skip_boot = true;
        Gfx::SetUp();
        input::reset_input();
    }
    void TearDown() override {
        gfx::__before_present = nullptr;
        __skip_boot = false;
        Gfx::TearDown();
        input::reset_input();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A renderer-path window; its log lines go to *log when given.
    static bool make(const std::string& name, u32 w, u32 h, double scale = 1.0, const std::string& wmode = "fixed",
                     const std::string& smode = "fixed", std::vector<std::string>* log = nullptr) {
        bool ok = false;
        auto lines = logged([&] { ok = gfx::newwin(name, w, h, scale, wmode, smode, -1, false); });
        if (log != nullptr) *log = lines;
        return ok;
    }

    static gfx::window_t* win(const std::string& name) {
        const auto it = gfx::__windows.find(name);
        return it == gfx::__windows.end() ? nullptr : it->second;
    }

    // One window event for win, handled by the input step as a frame would.
    static std::vector<std::string> user(const gfx::window_t* w, SDL_WindowEventID what, int d1 = 0, int d2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(w->sdl_window);
        e.window.data1 = d1;
        e.window.data2 = d2;
        EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        return logged([] { input::update_input(); });
    }

    static void native_size(const gfx::window_t* w, int* ww, int* wh) { SDL_GetWindowSize(w->sdl_window, ww, wh); }
};

// Windows with a fresh script state, for bindings and callbacks.
class WinWithLua : public Win {
protected:
    void SetUp() override {
        Win::SetUp();
        lua::exe_args_lua(0, nullptr);
        lua::__running = false;
        logged([] { lua::init_lua(); });
        ASSERT_TRUE(lua::__init);
    }
    void TearDown() override {
        logged([] { lua::shutdown_lua(); });
        lua::__running = false;
        Win::TearDown();
    }

    // Runs code in the engine's state; its log lines, and its status when asked for.
    static std::vector<std::string> run(const std::string& code, int* status = nullptr) {
        int s = 0;
        auto log = logged([&] { s = lua::do_lua(code); });
        if (status != nullptr) *status = s;
        return log;
    }
    // Whether a Lua expression holds; on failure, the expression and the log.
    static ::testing::AssertionResult holds(const std::string& expr) {
        int status = -1;
        const auto log = run("if not (" + expr + ") then error('does not hold') end", &status);
        if (status == 0) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << expr;
        for (const auto& l : log) failure << "\n" << l;
        return failure;
    }
};

}  // namespace bramo::test
