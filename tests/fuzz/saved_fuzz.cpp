// Saved-data files: a set opens with only what its file holds, and a set saved again opens with
// the same records.
#include "fuzz/harness.h"
#include "storage/saved.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::put_file("s.kwz", fuzz::text(data, size));
    file::newdat("s");
    const file::dat_t& set = file::__datas.at("s");
    std::size_t held = 0;
    for (const auto& [k, v] : set.values)
        if (k != file::kwz_ver_key && k != file::prv_ver_key) held += 5 + k.size() + v.size();
    fuzz::check(held <= size, "a set holds more than its file");
    if (set.detached) return 0;
    auto before = set.values;
    file::savdat("s");
    file::newdat("s");
    auto after = file::__datas.at("s").values;
    // The version the file was read with is recorded anew on each open.
    before.erase(file::prv_ver_key);
    after.erase(file::prv_ver_key);
    fuzz::check(after == before, "a saved set opens with other records");
    file::deldat("s");
    return 0;
}
