#pragma once
// An open developer console on real graphics (under Xvfb), with the fake clock so that its pauses
// and its blinking cursor do not depend on real time. Tests read the console's screen straight
// from the bytes of its chunk and compare its lines with text drawn by the font on its own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/memory.h"
#include "core/state.h"
#include "core/time.h"
#include "gfx/gfx.h"
#include "gfx/window_fixture.h"
#include "support/fake_clock.h"
#include "tool/console.h"

namespace bramo::test {

class ConsoleBase : public WinWithLua {
protected:
    static constexpr u32 W = 192, H = 384;

    void SetUp() override {
        WinWithLua::SetUp();
        fake_clock::install(1000);
        logged([] { time::init_time(); });
    }
    void TearDown() override {
        logged([] { tool::shutdown_console(); });
        tool::__cur_line.clear();
        tool::__cur_cur = 0;
        tool::__history.clear();
        tool::__hist_cur = 0;
        tool::__press_times.clear();
        tool::__lwhite = 1;
        tool::__csl_taken = false;  // the next test starts on a fresh core
        time::_set_clock(nullptr, nullptr);
        WinWithLua::TearDown();
    }

    static std::vector<std::string> open() {
        return logged([] { tool::init_console(); });
    }

    // The console's screen bytes, or null when its chunk is gone.
    static const u8* screen() {
        const auto it = memory::__chunks.find(tool::CONSOLE_CHUNK);
        return it == memory::__chunks.end() || it->second->size < W * H ? nullptr : it->second->data;
    }

    // Twelve rows of the console from y, one character per pixel: '#' for index ink, '.' for
    // index back, the digit or '?' for anything else.
    static std::string band(int y, u8 ink = 33, u8 back = 0) {
        const u8* px = screen();
        std::string out;
        if (px == nullptr) return out;
        for (int r = y; r < y + tool::LINE_H && r < static_cast<int>(H); ++r) {
            if (r != y) out += '/';
            for (u32 x = 0; x < W; ++x) {
                const u8 c = px[static_cast<u32>(r) * W + x];
                out += c == ink ? '#' : c == back ? '.' : c < 10 ? static_cast<char>('0' + c) : '?';
            }
        }
        return out;
    }

    // The same band as the font draws text at x on a cleared line, independently of the console;
    // with prompt, "> " stands at x = 1 in front of it.
    static std::string expect_line(std::string_view text, int x = 2, bool prompt = false) {
        std::string out;
        state::state_t* kept = __state;
        state::state(0);
        testing::internal::CaptureStdout();
        {
            memory::chunk_guard guard("_bramo_");
            if (memory::__chunks.find("ref") == memory::__chunks.end()) memory::newchk(0, "ref");
            memory::chunk("ref");
            const std::string made = gfx::newsrf(W, tool::LINE_H, "ref_line", -1);
            gfx::target(made);
            gfx::clip();
            gfx::camera();
            gfx::rectfill(0, 0, W - 1, tool::LINE_H - 1, 0);
            if (prompt) gfx::print(std::string_view("> "), 1, 0, 33);
            gfx::print(text, x, 0, 33);
            const u8* px = gfx::_srfpixels(gfx::__surfaces.at(made));
            for (u32 r = 0; r < static_cast<u32>(tool::LINE_H); ++r) {
                if (r) out += '/';
                for (u32 c = 0; c < W; ++c) out += px[r * W + c] == 33 ? '#' : '.';
            }
            gfx::target();
            gfx::delsrf(made);
        }
        memory::delchk("ref");
        testing::internal::GetCapturedStdout();
        __state = kept;
        return out;
    }
};

}  // namespace bramo::test
