#pragma once
// A fresh working folder per test, with the storage state reset and the current folder set to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/file.h"
#include "storage/project.h"
#include "support/program.h"

namespace bramo::test {

class StorageDir : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        dir_ = std::filesystem::canonical(make_temp_dir("storage"));
        std::filesystem::current_path(dir_);
        file::__path.clear();
        file::__load_path.clear();
        file::__root.clear();
        file::__map.clear();
        file::__data_file = {};
        testing::internal::CaptureStdout();
        file::init_files();
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // What `f` writes to the log (standard output).
    template <typename F>
    static std::string logged(F&& f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    static void put(const std::filesystem::path& p, const std::string& bytes) {
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        write_file(p, bytes);
    }
    std::filesystem::path old_, dir_;
};

}  // namespace bramo::test
