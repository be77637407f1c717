/*
 * Packs the files with the engine's encoder: a begin with the root path, one add per file in the
 * given order, then a seal into the output. Any step that returns non-zero gives an empty string,
 * and write_kwz takes empty as failure before it writes the bytes whole.
 */
#include "support/kwz.h"

#include "storage/file.h"
#include "storage/project.h"

namespace bramo::test {

std::string kwz_bytes(const std::string& root, const kwz_files& files) {
    std::string blob;
    if (file::_prj_begin(blob, root) != 0) return {};
    for (const auto& [path, content] : files)
        if (file::_prj_add(blob, path, content) != 0) return {};
    std::string out;
    if (file::_prj_seal(blob, out) != 0) return {};
    return out;
}

bool write_kwz(const std::filesystem::path& out, const std::string& root, const kwz_files& files) {
    const std::string bytes = kwz_bytes(root, files);
    if (bytes.empty()) return false;
    int err = 0;
    return file::_write_whole(out.string(), bytes, err) == file::io_e::ok;
}

}  // namespace bramo::test
