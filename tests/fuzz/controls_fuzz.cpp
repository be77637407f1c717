// Button definition text: the text a player's buttons give back defines the same buttons again.
#include "fuzz/harness.h"
#include "input/input.h"

using namespace bramo;

namespace {

// A definition text without the inputs that have no name (bare packed numbers of nothing), which
// cannot be read back; lines left without inputs go too.
std::string named_only(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(start, nl - start);
        start = nl + 1;
        const std::size_t gt = line.find('>');
        std::string kept;
        std::size_t from = gt + 1;
        while (from <= line.size()) {
            std::size_t comma = line.find(',', from);
            if (comma == std::string::npos) comma = line.size();
            const std::string id = line.substr(from, comma - from);
            if (!id.empty() && id.back() != ':') kept += (kept.empty() ? "" : ",") + id;
            from = comma + 1;
        }
        if (!kept.empty()) out += (out.empty() ? "" : "\n") + line.substr(0, gt + 1) + kept;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    fuzz::start_input();
    input::controls_clear();
    input::controls(fuzz::text(data, size), 0);
    const std::string out = input::controls(0);
    input::controls_clear();
    input::controls(out, 0);
    const std::string again = input::controls(0);
    if (again != named_only(out))
        fuzz::fail("a definition text defines other buttons again:\n" + out + "\n--- then ---\n" + again);
    // Every defined button answers its queries.
    for (const auto& [name, b] : input::__players[0].buttons) {
        input::btn(name, 0);
        input::btnv(name, 0);
    }
    input::controls_clear();
    return 0;
}
