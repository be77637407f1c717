#pragma once
// PNG fixtures written into a temporary folder that becomes the working directory and the
// current folder, with no project data loaded (or the data a test packs).
#include <lodepng.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "storage/file.h"
#include "storage/project.h"
#include "support/program.h"

namespace bramo::test {

class PngDir {
public:
    PngDir() : old_(std::filesystem::current_path()), dir_(make_temp_dir("gfx_png")) {
        std::filesystem::current_path(dir_);
        forget_project();
        file::__path = std::filesystem::current_path() / "";
    }
    ~PngDir() {
        forget_project();
        file::__path.clear();
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    PngDir(const PngDir&) = delete;
    PngDir& operator=(const PngDir&) = delete;

    // Writes an RGB image from colours 0xRRGGBB, row by row.
    static void rgb(const std::string& name, unsigned w, unsigned h, const std::vector<u32>& colours) {
        std::vector<unsigned char> px;
        for (u32 c : colours) {
            px.push_back(static_cast<unsigned char>(c >> 16));
            px.push_back(static_cast<unsigned char>(c >> 8));
            px.push_back(static_cast<unsigned char>(c));
        }
        ASSERT_EQ(lodepng_encode24_file(name.c_str(), px.data(), w, h), 0u);
    }

    // Writes an RGBA image from colours 0xAARRGGBB, row by row.
    static void rgba(const std::string& name, unsigned w, unsigned h, const std::vector<u32>& colours) {
        std::vector<unsigned char> px;
        for (u32 c : colours) {
            px.push_back(static_cast<unsigned char>(c >> 16));
            px.push_back(static_cast<unsigned char>(c >> 8));
            px.push_back(static_cast<unsigned char>(c));
            px.push_back(static_cast<unsigned char>(c >> 24));
        }
        ASSERT_EQ(lodepng_encode32_file(name.c_str(), px.data(), w, h), 0u);
    }

    // Encodes an RGB image as PNG bytes.
    static std::string png_bytes(unsigned w, unsigned h, const std::vector<u32>& colours) {
        std::vector<unsigned char> px;
        for (u32 c : colours) {
            px.push_back(static_cast<unsigned char>(c >> 16));
            px.push_back(static_cast<unsigned char>(c >> 8));
            px.push_back(static_cast<unsigned char>(c));
        }
        unsigned char* out = nullptr;
        std::size_t size = 0;
        EXPECT_EQ(lodepng_encode24(&out, &size, px.data(), w, h), 0u);
        std::string bytes(reinterpret_cast<const char*>(out), size);
        std::free(out);
        return bytes;
    }

    // Packs files into "data.kwz" and loads it as the project data.
    static void pack(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string blob, sealed;
        ASSERT_EQ(file::_prj_begin(blob, "main.lua"), 0);
        for (const auto& [path, content] : files) ASSERT_EQ(file::_prj_add(blob, path, content), 0);
        ASSERT_EQ(file::_prj_seal(blob, sealed), 0);
        write_file("data.kwz", sealed);
        testing::internal::CaptureStdout();
        const bool loaded = file::loadprj("data.kwz");
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded);
    }

private:
    static void forget_project() {
        file::__root.clear();
        file::__map.clear();
        file::__data_file = {};
        file::__load_path.clear();
    }

    std::filesystem::path old_, dir_;
};

}  // namespace bramo::test
