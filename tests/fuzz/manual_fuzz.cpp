// The manual's data text, then every page and changelog entry it makes.
#include "fuzz/harness.h"
#include "tool/manual.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    tool::_build_manual(fuzz::text(data, size));
    tool::man(false);
    for (const auto& [name, entry] : tool::__man_map) tool::man(name, false);
    tool::changelog();
    for (const tool::ver_t& v : tool::__changelog) tool::changelog(v.name);
    return 0;
}
