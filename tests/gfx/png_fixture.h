#pragma once
// PNG fixtures written into a temporary folder that becomes the working directory.
#include <lodepng.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/types.h"
#include "support/program.h"

namespace bramo::test {

class PngDir {
public:
    PngDir() : old_(std::filesystem::current_path()), dir_(make_temp_dir("gfx_png")) {
        std::filesystem::current_path(dir_);
    }
    ~PngDir() {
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

private:
    std::filesystem::path old_, dir_;
};

}  // namespace bramo::test
