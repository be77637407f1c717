// The project data file as read at start-up: the whole file, then every entry it indexes.
#include "fuzz/harness.h"
#include "storage/project.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::put_file("data.kwz", fuzz::text(data, size));
    if (file::loadprj(fuzz::scratch() + "/data.kwz")) {
        for (const auto& [path, chunk] : file::__map) {
            const std::string content = file::getprj(path);
            fuzz::check(content.empty() || content.size() == chunk.unpacked, "an entry read back at another length");
        }
    }
    return 0;
}
