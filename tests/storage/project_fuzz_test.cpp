// Damaged project data files, damaged both as bytes and as blobs sealed again (so that the damage
// reaches the index): a file loads, or it is refused and the data loaded before stays whole.
#include <gtest/gtest.h>

#include <string>

#include "storage/fixture.h"
#include "support/kwz.h"
#include "support/mutate.h"

using namespace bramo;

namespace {

class ProjectFuzz : public test::StorageDir {};

TEST_F(ProjectFuzz, DamagedFilesLoadOrChangeNothing) {
    put("good.kwz", test::kwz_bytes("main.lua", {{"keep.txt", "kept"}}));
    std::string blob;
    ASSERT_EQ(file::_prj_begin(blob, "game/main.lua"), 0);
    for (const auto& [path, content] : {std::pair<std::string, std::string>{"main.lua", "print(1)"},
                                        {"a/b.png", std::string(300, '\x7F')},
                                        {"empty", ""},
                                        {"c.txt", "some text that compresses somewhat, some text"}})
        ASSERT_EQ(file::_prj_add(blob, path, content), 0);
    std::string sealed;
    ASSERT_EQ(file::_prj_seal(blob, sealed), 0);

    test::Mutator m(0x5EED0401u);
    int loaded = 0;
    for (int i = 0; i < test::fuzz_rounds(400); ++i) {
        ASSERT_TRUE(logged([] { return file::loadprj("good.kwz"); }).find("Successfully") != std::string::npos);
        std::string bytes;
        if (m.coin()) {
            bytes = m.damage(sealed, 3, {0});
        } else {
            ASSERT_EQ(file::_prj_seal(m.damage(blob, 3), bytes), 0);
        }
        put("bad.kwz", bytes);
        SCOPED_TRACE("iteration " + std::to_string(i));
        bool ok = false;
        logged([&] { ok = file::loadprj("bad.kwz"); });
        if (!ok) {
            EXPECT_EQ(file::__root, "main.lua");
            EXPECT_EQ(file::__map.size(), 1u);
            EXPECT_EQ(file::getprj("keep.txt"), "kept");
            continue;
        }
        ++loaded;
        // Every indexed entry gives its content or, when it does not inflate to its length, nothing.
        for (const auto& [path, entry] : file::__map) {
            std::string content;
            logged([&] { content = file::getprj(path); });
            EXPECT_TRUE(content.empty() || content.size() == entry.unpacked) << path;
        }
    }
    EXPECT_GT(loaded, 0);
}

}  // namespace
