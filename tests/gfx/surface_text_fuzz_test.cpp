// Damaged surface text forms: a surface of the size its text gives, or a report that keeps the
// surface the text would have replaced; what expsrf writes reads back as the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/fixture.h"
#include "support/mutate.h"

using namespace bramo;
using test::logged;

namespace {

class SurfaceTextFuzz : public test::Gfx {};

TEST_F(SurfaceTextFuzz, DamagedTextsMakeTheirSurfaceOrKeepTheOldOne) {
    test::Mutator m(0x5EED0301u);
    const std::vector<std::string> seeds = {"h3:012345", "3:100102030405", "2:ff0a0b0c", " +2:0102", "h1:7",
                                            "h16:" + std::string(64, 'A')};
    const char* const widths[] = {"0", "-1", "2147483647", "2147483648", "4294967295", "99999999999", "h", "",
                                  " ", "+", "-", "1", "h0"};
    int made = 0;
    for (int i = 0; i < test::fuzz_rounds(2000); ++i) {
        std::string text = seeds[m.below(seeds.size())];
        if (m.coin()) {
            const std::size_t colon = text.find(':');
            text.replace(0, colon == std::string::npos ? 0 : colon, widths[m.below(std::size(widths))]);
        } else {
            text = m.damage(text, 2);
        }
        SCOPED_TRACE("iteration " + std::to_string(i) + ": '" + text + "'");
        logged([] {
            if (srf("keep") == nullptr) gfx::newsrf("h2:0123", "keep", -1);
        });
        std::string name;
        EXPECT_NO_THROW(logged([&] { name = gfx::newsrf(text, "keep", -1); }));
        const gfx::surface_t* s = srf("keep");
        ASSERT_NE(s, nullptr) << "a failed load lost the surface it replaces";
        if (name.empty()) continue;
        ++made;
        const u64 area = static_cast<u64>(s->w) * s->h;
        const std::size_t colon = text.find(':');
        const u64 digits = text.size() - colon - 1;
        const bool half = text[0] == 'h';
        EXPECT_EQ(area, digits / (half ? 1 : 2) / s->w * s->w);

        // Written and read back: the same size and pixels.
        std::string out, copy;
        logged([&] {
            gfx::target("keep");
            out = gfx::expsrf();
            gfx::target();
            copy = gfx::newsrf(out, "copy", -1);
        });
        ASSERT_EQ(copy, "copy") << out;
        EXPECT_EQ(picture(srf("copy")), picture(s));
        logged([] { gfx::delsrf("copy"); });
    }
    EXPECT_GT(made, 0);
}

}  // namespace
