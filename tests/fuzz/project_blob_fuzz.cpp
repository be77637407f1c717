// The inflated blob of the project data file, sealed into a valid file: reaches the index and
// the entries behind the outer compression.
#include "fuzz/harness.h"
#include "storage/project.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    std::string sealed;
    if (file::_prj_seal(fuzz::text(data, size), sealed) != 0) return 0;
    fuzz::put_file("data.kwz", sealed);
    if (file::loadprj(fuzz::scratch() + "/data.kwz")) {
        for (const auto& [path, chunk] : file::__map) {
            const std::string content = file::getprj(path);
            fuzz::check(content.empty() || content.size() == chunk.unpacked, "an entry read back at another length");
        }
    }
    return 0;
}
