// Memory hex text written anywhere in a chunk: nothing outside the chunk is touched, and hex
// read back from the written bytes writes the same bytes again.
#include "core/memory.h"
#include "fuzz/harness.h"

using namespace bramo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    if (size < 3) return 0;
    static bool made = false;
    if (!made) {
        memory::newchk(64, "hex");
        made = true;
    }
    memory::chunk_guard guard("hex");
    const u32 addr = data[0] % 80;  // past the end too
    const bool half = data[1] & 1;
    const std::string hex = fuzz::text(data + 2, size - 2);
    memory::wipe(0);
    memory::write(addr, hex, half);
    if (addr >= 64) return 0;
    const u32 len = 64 - addr;
    const std::string out = memory::read(addr, len, half);
    memory::wipe(0xAA);
    memory::write(addr, out, half);
    fuzz::check(memory::read(addr, len, half) == out, "hex read back does not write the same bytes");
    return 0;
}
