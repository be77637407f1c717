#pragma once
// Input on a started video subsystem (under Xvfb in the test run): name tables built, no players,
// no controllers, and a keyboard state the test holds keys in.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "gfx/window_fixture.h"
#include "input/input.h"

namespace bramo::test {

class Input : public Win {
protected:
    static inline std::array<u8, SDL_NUM_SCANCODES> keys{};

    static const u8* fake_keys(int* n) {
        if (n != nullptr) *n = static_cast<int>(keys.size());
        return keys.data();
    }

    void SetUp() override {
        Win::SetUp();
        keys.fill(0);
        input::__keyboard_state = fake_keys;
        logged([] { input::init_input(); });
        input::controls_clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        logged([] { input::shutdown_input(); });
        input::__mouse_last_x = input::__mouse_last_y = 0;
        input::__keyboard_state = [](int* n) { return SDL_GetKeyboardState(n); };
        Win::TearDown();
    }

    static std::vector<std::string> update() {
        return logged([] { input::update_input(); });
    }
    static void hold(SDL_Scancode sc, bool down) { keys[sc] = down ? 1 : 0; }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // btn, btnp, btnr of player 0's button as three letters ("b", "p", "r" or "-").
    static std::string state(const std::string& name, int player = 0) {
        std::string s;
        s += input::btn(name, player) ? 'b' : '-';
        s += input::btnp(name, player) ? 'p' : '-';
        s += input::btnr(name, player) ? 'r' : '-';
        return s;
    }

    static bool has(const std::vector<std::string>& log, const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

}  // namespace bramo::test
