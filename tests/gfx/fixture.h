#pragma once
// A started graphics module on a fresh core: record 0 current, the reserved chunk selected,
// init_gfx done. Tear-down shuts graphics down and clears the core again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fresh.h"
#include "core/memory.h"
#include "core/state.h"
#include "gfx/gfx.h"

namespace bramo::test {

class Gfx : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_core();
        logged([] {
            state::newstate();
            memory::newchk(1, "_bramo_");
            gfx::init_gfx();
        });
    }
    void TearDown() override {
        logged([] { gfx::shutdown_gfx(); });
        gfx::__placeholder = nullptr;
        fresh_core();
    }

    // The pixels of a surface as text, one character per palette index ('0'-'9', 'A'-'Z' for
    // 10 to 35, '?' beyond), rows separated by '/'.
    static std::string picture(const gfx::surface_t* s) {
        std::string out;
        const u8* px = gfx::_srfpixels(s);
        for (u32 y = 0; y < s->h; ++y) {
            if (y) out += '/';
            for (u32 x = 0; x < s->w; ++x) {
                const u8 c = px[y * s->w + x];
                out += c < 10 ? static_cast<char>('0' + c) : c < 36 ? static_cast<char>('A' + c - 10) : '?';
            }
        }
        return out;
    }

    static gfx::surface_t* srf(const std::string& name) {
        const auto it = gfx::__surfaces.find(name);
        return it == gfx::__surfaces.end() ? nullptr : it->second;
    }

    static bool has_line(const std::vector<std::string>& log, const std::string& line) {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
};

}  // namespace bramo::test
