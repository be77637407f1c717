// Input ids: an id that parses renders to a text that parses to the same packed input.
#include "fuzz/harness.h"
#include "input/input.h"

using namespace bramo;

namespace {

// Whether an id is spelled as its text spells it. Numbers may give others: a raw controller
// button past 65535 or an axis past 511 carries bits of a named element, and a named element
// on a hat shows as the d-pad button it stands for.
bool canonical(input::input_t in) {
    const u32 id = static_cast<u32>(in.id);
    const auto named = [&](u32 element_bits) { return (id & ~element_bits) == 0x8000000u; };
    switch (in.type) {
        case 4:
            return id <= 0xFFFFu || named(0xFF0000u);
        case 5:
            return id <= 0x1FFu || named(0x1FF0000u);
        case 6:
            return id <= 0xFFFFu;
        default:
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::start_input();
    std::string text = fuzz::text(data, size);
    const input::input_t in = input::_str2input(text);
    fuzz::check(input::inpnum(text) == static_cast<int>(input::_input2int(in)), "inpnum and the parse disagree");
    fuzz::check(input::_int2input(input::_input2int(in)).type == in.type, "a packed input unpacks to another kind");
    const std::string shown = input::_input2str(in);
    // Inputs without a name (the none input, bare packed numbers, ids no table knows) have no
    // text to read back.
    if (in.type == 0 || shown.empty() || shown.back() == ':') return 0;
    // Every scancode the keyboard map gives no key shows as the one "unknown" key.
    if (shown == "k:unknown") return 0;
    const input::input_t back = input::_str2input(shown);
    fuzz::check(input::_input2str(back) == shown, "a rendered id renders otherwise again");
    // A bare packed number may name an element no table holds; only spelled ids promise to come back.
    const bool bare = text.find_first_not_of("0123456789") == std::string::npos;
    if (!bare && canonical(in) && input::_input2int(back) != input::_input2int(in))
        fuzz::fail("'" + shown + "' parses to " + std::to_string(input::_input2int(back)) + ", not " +
                   std::to_string(input::_input2int(in)));
    return 0;
}
