#pragma once
// Building project data files for tests, with the engine's encoder.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bramo::test {

// (stored path, content) pairs, packed in this order.
using kwz_files = std::vector<std::pair<std::string, std::string>>;

// The bytes of a data file holding the main script path `root` and `files`; empty on failure.
std::string kwz_bytes(const std::string& root, const kwz_files& files);
// Writes such a data file to `out`; false on failure.
bool write_kwz(const std::filesystem::path& out, const std::string& root, const kwz_files& files);

// The built packer program (tools/kwzpack.cpp).
inline const char* kwzpack_program() { return BRAMO_BINARY_DIR "/kwzpack"; }

}  // namespace bramo::test
