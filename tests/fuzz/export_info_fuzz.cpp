// The export-info file: what it lists reads back the same once written again, and the text
// written for it is stable.
#include "fuzz/harness.h"
#include "storage/export.h"

using namespace bramo;

namespace {

// A type word that was not recognised is written as "fil", which the exporter treats alike.
char type_of(const file::prj_entry_t& e) { return e.type == ' ' ? 'f' : e.type; }

bool same(const file::prj_entry_t& a, const file::prj_entry_t& b) {
    return a.path == b.path && a.mode == b.mode && type_of(a) == type_of(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::start_engine();
    file::__name = "game";
    file::__root = "main.lua";
    fuzz::put_file("game_export_info", fuzz::text(data, size));
    file::_readprj();
    const std::vector<file::prj_entry_t> first = file::__files;
    const std::string text = file::_export_info_text(first);
    const std::vector<file::prj_entry_t> again = file::_parse_export_info(text);
    // Entries the exporter acts on stay as they were; comments keep their place.
    fuzz::check(again.size() == first.size(), "a written list reads back with another length");
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].mode == '#') {
            fuzz::check(again[i].mode == '#', "a comment reads back as an entry");
            continue;
        }
        if (!same(first[i], again[i]))
            fuzz::fail("entry '" + first[i].path + "' reads back as '" + again[i].path + "' (" + again[i].mode +
                       again[i].type + ")");
    }
    const std::string text2 = file::_export_info_text(again);
    if (text2 != text) fuzz::fail("a written list is written otherwise again:\n" + text + "--- then ---\n" + text2);
    return 0;
}
