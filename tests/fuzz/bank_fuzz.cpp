// Bank text, given as text or as the content of a ".bnk" file: a bank it makes exports a text
// that makes the same bank, and a failed load leaves the banks it found.
#include "core/checked.h"
#include "core/memory.h"
#include "fuzz/harness.h"
#include "storage/bank.h"

using namespace bramo;

namespace {

// W * H * D as the engine reads the header, saturated; 0 without a header.
u64 declared(const std::string& text) {
    u64 size = 1;
    std::size_t from = 0;
    for (int f = 0; f < 3; ++f) {
        const std::size_t colon = text.find(':', from);
        if (colon == std::string::npos) return 0;
        const auto v = checked::parse_i32(std::string_view(text).substr(from, colon - from));
        if (!v) return 0;
        const u64 u = static_cast<u32>(*v);
        size = u == 0 ? 0 : (size > (u64{1} << 40) / u ? u64{1} << 40 : size * u);
        from = colon + 1;
    }
    return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    if (size < 1) return 0;
    static bool made = false;
    if (!made) {
        memory::newchk(0, "banks");
        made = true;
    }
    memory::chunk_guard guard("banks");
    // The first byte picks text or file; the rest is the bank text.
    const bool from_file = data[0] & 1;
    const std::string text = fuzz::text(data + 1, size - 1);
    // A header of many megabytes is valid, but clearing it only costs time here.
    if (declared(text) > (u64{1} << 22)) return 0;
    bank::reset_banks();
    bank::newbnk("keep", 2, 1, 1, -1);
    bool ok = false;
    if (from_file) {
        fuzz::put_file("in.bnk", text);
        ok = bank::newbnk("a", "in.bnk", -1);
    } else {
        ok = bank::newbnk("a", text, -1);
    }
    fuzz::check(bank::__banks.count("keep") == 1, "a bank load lost another bank");
    if (!ok) {
        fuzz::check(bank::__banks.count("a") == 0, "a failed load registered a bank");
        return 0;
    }
    const bank::bank_t* a = bank::__banks.at("a").get();
    fuzz::check(u64{a->w} * a->h * a->depth == a->size, "bank size and measures disagree");
    const std::string out = bank::expbnk("a");
    fuzz::check(bank::newbnk("b", out, -1), "an exported bank does not read back");
    const bank::bank_t* b = bank::__banks.at("b").get();
    fuzz::check(b->w == a->w && b->h == a->h && b->depth == a->depth, "an exported bank reads back at another size");
    fuzz::check(bank::expbnk("b") == out, "an exported bank reads back with other bytes");
    return 0;
}
