// The manual's export on an open console: "Saved manual to 'manual.txt'." follows a write that
// worked, and only such a write.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/file.h"
#include "support/full_disk.h"
#include "tool/console_fixture.h"
#include "tool/manual.h"

namespace bramo::test {
namespace {

class ManualConsole : public ConsoleBase {
protected:
    void SetUp() override {
        ConsoleBase::SetUp();
        dir_ = make_temp_dir("manual_console");
        kept_ = file::__path;
        file::__path = dir_ / "";
    }
    void TearDown() override {
        file::__path = kept_;
        std::filesystem::remove_all(dir_);
        ConsoleBase::TearDown();
    }
    // The last line printed on the console.
    static std::string last_line() { return band(tool::__cursor_y - tool::LINE_H); }

    std::filesystem::path dir_, kept_;
};

TEST_F(ManualConsole, SavedOnlyAfterAWriteThatWorked) {
    open();
    const std::string saved = expect_line("Saved manual to 'manual.txt'.");
    logged([] { tool::mantxt(); });
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "manual.txt"));
    EXPECT_EQ(last_line(), saved);

    std::filesystem::remove(dir_ / "manual.txt");
    std::filesystem::create_directory(dir_ / "manual.txt");  // a folder in the file's place
    logged([] { tool::mantxt(); });
    EXPECT_NE(last_line(), saved);

    // A disk that fills up during the write: no file, and no claim.
    std::filesystem::remove(dir_ / "manual.txt");
    {
        full_disk disk(16);
        logged([] { tool::mantxt(); });
    }
    EXPECT_NE(last_line(), saved);
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

}  // namespace
}  // namespace bramo::test
