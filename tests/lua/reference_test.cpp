// docs/reference.md read against the library itself: every registered function and prelude name
// has exactly one entry, in the section of its family, and no entry names anything else; the
// palette table and the preset list match the engine's. docs/guide.md: every Lua example is a
// file that a script test runs.
//
// The reference marks what the test reads:
// - a family section starts at a heading followed by "<!-- family: WORD -->" and ends at the next
//   heading of level 1 or 2; inside it every line starting with "- `" is an entry, whose name is
//   the identifier after the backtick;
// - "<!-- palette -->" is followed by the table of the default palette, rows "| index | `#RRGGBB` |";
// - "<!-- presets -->" is followed by the table of presets, rows "| `name` | colour count |".
// The guide marks each Lua block with "<!-- file: PATH -->" on the line before its fence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/palette.h"
#include "input/input.h"
#include "lua/lib.h"
#include "lua/lua.h"
#include "storage/decode.h"
#include "support/kwz.h"
#include "support/program.h"

namespace fs = std::filesystem;
using namespace bramo;

namespace {

// The section word of each family table, in the order of the family list.
const std::vector<std::pair<const luaL_Reg*, std::string>>& family_words() {
    static const std::vector<std::pair<const luaL_Reg*, std::string>> words = {
        {lua::lib_runtime, "runtime"}, {lua::lib_surface, "surface"},   {lua::lib_math, "math"},
        {lua::lib_memory, "memory"},   {lua::lib_file, "file"},         {lua::lib_text, "text"},
        {lua::lib_draw, "draw"},       {lua::lib_window, "window"},     {lua::lib_input, "input"},
        {lua::lib_audio, "audio"},     {lua::lib_gif, "gif"},           {lua::lib_bank, "bank"},
        {lua::lib_services, "services"}, {lua::lib_help, "help"},
    };
    return words;
}

struct entry_t {
    std::string name;
    std::string family;  // empty outside a family section
    int line = 0;
};

struct reference_t {
    std::vector<entry_t> entries;
    std::vector<std::pair<int, std::string>> palette;       // index, "RRGGBB"
    std::vector<std::pair<std::string, int>> presets;       // name, colour count
};

std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text between a prefix and a suffix that frame the whole line (trailing blanks ignored).
bool framed(std::string line, const std::string& pre, const std::string& suf, std::string* inner) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (line.size() < pre.size() + suf.size() || line.rfind(pre, 0) != 0) return false;
    if (line.compare(line.size() - suf.size(), suf.size(), suf) != 0) return false;
    *inner = line.substr(pre.size(), line.size() - pre.size() - suf.size());
    return true;
}

bool is_ident_char(char c, bool first) {
    return c == '_' || std::isalpha(static_cast<unsigned char>(c)) || (!first && std::isdigit(static_cast<unsigned char>(c)));
}

// The cells of a table row "| a | b | ...", trimmed; empty for any other line.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    if (line.rfind("|", 0) != 0) return out;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] != '|') {
            cell += line[i];
            continue;
        }
        const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
        out.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
        cell.clear();
    }
    return out;
}

bool all_of(const std::string& s, int (*pred)(int)) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

int is_upper_hex(int c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }

reference_t parse(const std::vector<std::string>& lines) {
    reference_t ref;
    std::string family;
    enum { none, palette, presets } table = none;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string inner;
        if (line.rfind("# ", 0) == 0 || line.rfind("## ", 0) == 0) {
            family.clear();
            table = none;
        } else if (framed(line, "<!-- family: ", " -->", &inner)) {
            family = inner;
        } else if (line == "<!-- palette -->") {
            table = palette;
        } else if (line == "<!-- presets -->") {
            table = presets;
        } else if (line.rfind("- `", 0) == 0 && line.size() > 3 && is_ident_char(line[3], true)) {
            size_t end = 4;
            while (end < line.size() && is_ident_char(line[end], false)) ++end;
            ref.entries.push_back({line.substr(3, end - 3), family, static_cast<int>(i + 1)});
        } else if (table != none) {
            const auto c = cells(line);
            if (c.size() < 2) continue;
            if (table == palette && all_of(c[0], std::isdigit) && framed(c[1], "`#", "`", &inner) && inner.size() == 6 &&
                all_of(inner, is_upper_hex)) {
                ref.palette.emplace_back(std::stoi(c[0]), inner);
            } else if (table == presets && framed(c[0], "`", "`", &inner) && all_of(c[1], std::isdigit)) {
                ref.presets.emplace_back(inner, std::stoi(c[1]));
            }
        }
    }
    return ref;
}

const reference_t& reference() {
    static const reference_t ref = parse(read_lines(fs::path(BRAMO_SOURCE_DIR) / "docs/reference.md"));
    return ref;
}

// What each section must hold: every family's registered names, and the prelude's names.
std::map<std::string, std::set<std::string>> wanted_sections() {
    std::map<std::string, std::set<std::string>> wanted;
    for (const luaL_Reg* const* f = lua::__families; *f != nullptr; ++f) {
        const auto& words = family_words();
        const auto it = std::find_if(words.begin(), words.end(), [f](const auto& w) { return w.first == *f; });
        // A family added to the list needs a section word here and a section in the reference.
        EXPECT_NE(it, words.end()) << "family " << (f - lua::__families) << " has no section word";
        if (it == words.end()) continue;
        auto& names = wanted[it->second];
        for (const luaL_Reg* r = *f; r->name != nullptr; ++r) names.insert(r->name);
    }
    const auto prelude = lua::_prelude_names();
    wanted["prelude"].insert(prelude.begin(), prelude.end());
    wanted["prelude"].insert("IN_EXPORT");
    wanted["prelude"].insert("EXE_ARGS");
    return wanted;
}

TEST(Reference, ParserFindsSectionsEntriesAndTables) {
    const reference_t ref = parse({
        "# Title",
        "- `outside(x)`: not in a family",
        "## Drawing",
        "<!-- family: draw -->",
        "- `spr(n, x, y)`: draws",
        "  - `spr(n, x, y, w, h)`: a sub-form, not an entry",
        "- `pset` and text",
        "### Forms stay in the section",
        "- `cls([c])`",
        "## Palette",
        "- `cls()` again, outside",
        "<!-- palette -->",
        "| index | colour |",
        "|---|---|",
        "| 0 | `#1A1C2C` | dark |",
        "| 33 | `#FFFFFF` |",
        "<!-- presets -->",
        "| `tesk8+` | 32 |",
    });
    ASSERT_EQ(ref.entries.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> want = {
        {"outside", ""}, {"spr", "draw"}, {"pset", "draw"}, {"cls", "draw"}, {"cls", ""}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(ref.entries[i].name, want[i].first) << i;
        EXPECT_EQ(ref.entries[i].family, want[i].second) << i;
    }
    ASSERT_EQ(ref.palette.size(), 2u);
    EXPECT_EQ(ref.palette[0], std::make_pair(0, std::string("1A1C2C")));
    EXPECT_EQ(ref.palette[1], std::make_pair(33, std::string("FFFFFF")));
    ASSERT_EQ(ref.presets.size(), 1u);
    EXPECT_EQ(ref.presets[0], std::make_pair(std::string("tesk8+"), 32));
}

TEST(Reference, EveryRegisteredNameHasExactlyOneEntryInItsFamilysSection) {
    const reference_t& ref = reference();
    ASSERT_FALSE(ref.entries.empty()) << "docs/reference.md is missing or has no entries";
    const auto wanted = wanted_sections();

    std::map<std::string, std::vector<const entry_t*>> by_name;
    for (const entry_t& e : ref.entries) by_name[e.name].push_back(&e);

    for (const auto& [family, names] : wanted) {
        for (const std::string& name : names) {
            const auto it = by_name.find(name);
            if (it == by_name.end()) {
                ADD_FAILURE() << "`" << name << "` (" << family << ") has no entry";
                continue;
            }
            EXPECT_EQ(it->second.size(), 1u) << "`" << name << "` has " << it->second.size() << " entries";
            for (const entry_t* e : it->second) {
                EXPECT_EQ(e->family, family) << "`" << name << "` on line " << e->line << " is in the wrong section";
            }
        }
    }
    for (const entry_t& e : ref.entries) {
        const auto it = wanted.find(e.family);
        const bool known = it != wanted.end() && it->second.count(e.name) != 0;
        if (e.family.empty()) {
            ADD_FAILURE() << "line " << e.line << ": entry `" << e.name << "` outside a family section";
        } else if (it == wanted.end()) {
            ADD_FAILURE() << "line " << e.line << ": section word '" << e.family << "' names no family";
        } else if (!known) {
            ADD_FAILURE() << "line " << e.line << ": `" << e.name << "` is not registered in " << e.family;
        }
    }
}

TEST(Reference, PaletteTableAndPresetsMatchTheEngine) {
    const reference_t& ref = reference();
    ASSERT_EQ(ref.palette.size(), gfx::__default_palette.size());
    for (size_t i = 0; i < ref.palette.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(gfx::__default_palette[i] & 0xFFFFFF));
        EXPECT_EQ(ref.palette[i].first, static_cast<int>(i));
        EXPECT_EQ(ref.palette[i].second, hex) << "colour " << i;
    }
    std::map<std::string, int> documented(ref.presets.begin(), ref.presets.end());
    EXPECT_EQ(documented.size(), ref.presets.size()) << "a preset is listed twice";
    std::map<std::string, int> engine;
    for (const auto& [name, colours] : gfx::__pltpresets) engine[name] = static_cast<int>(colours.size());
    EXPECT_EQ(documented, engine);
}

// The backticked input ids of the reference's input id table: tokens of the section "### Input
// ids" that start with "k:", "m:" or "c:" and hold no placeholder (upper case such as KEY or N).
std::vector<std::string> documented_ids(const std::vector<std::string>& lines) {
    std::vector<std::string> ids;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.rfind("#", 0) == 0) inside = line == "### Input ids";
        if (!inside) continue;
        for (size_t open = line.find('`'); open != std::string::npos;) {
            const size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            const std::string token = line.substr(open + 1, close - open - 1);
            const bool id_like = token.size() > 2 && token[1] == ':' && std::string("kmc").find(token[0]) != std::string::npos;
            const bool placeholder = std::any_of(token.begin(), token.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; });
            if (id_like && !placeholder) ids.push_back(token);
            open = line.find('`', close + 1);
        }
    }
    return ids;
}

TEST(Reference, EveryInputIdOfTheTableParses) {
    const auto ids = documented_ids(read_lines(fs::path(BRAMO_SOURCE_DIR) / "docs/reference.md"));
    ASSERT_GE(ids.size(), 60u) << "the input id table is missing";
    for (const std::string& id : ids) {
        testing::internal::CaptureStdout();
        const input::input_t in = input::_str2input(id);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(in.type, 0) << id << ": " << out;
    }
}

// The fenced blocks of a markdown text that are Lua or carry a file mark: the file each is marked
// with ("" when unmarked), whether it is Lua, its content and the line of its fence.
struct block_t {
    std::string file;
    bool lua = false;
    std::string content;
    int line = 0;
};

std::vector<block_t> marked_blocks(const std::vector<std::string>& lines) {
    std::vector<block_t> blocks;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("```", 0) != 0) continue;
        block_t b;
        b.lua = lines[i] == "```lua";
        b.line = static_cast<int>(i + 1);
        if (i > 0) framed(lines[i - 1], "<!-- file: ", " -->", &b.file);
        for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) b.content += lines[i] + "\n";
        if (b.lua || !b.file.empty()) blocks.push_back(b);
    }
    return blocks;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(Guide, EveryLuaExampleIsAFileThatAScriptTestRuns) {
    const fs::path root(BRAMO_SOURCE_DIR);
    const auto blocks = marked_blocks(read_lines(root / "docs/guide.md"));
    ASSERT_GE(blocks.size(), 3u) << "docs/guide.md is missing or has no Lua examples";
    for (const block_t& b : blocks) {
        if (b.file.empty()) {
            ADD_FAILURE() << "guide line " << b.line << ": a Lua example without a file mark";
            continue;
        }
        EXPECT_EQ(b.file.rfind("tests/scripts/", 0), 0u) << b.file << " is not under tests/scripts";
        ASSERT_TRUE(fs::is_regular_file(root / b.file)) << b.file;
        EXPECT_EQ(b.content, read_text(root / b.file)) << "guide line " << b.line << " differs from " << b.file;
    }
}

// The guide's export-info list, packed by kwzpack --info in a folder laid out as the guide says,
// stores every included file under the name the game asks for, and leaves the ignored one out.
TEST(Guide, ExportInfoListPacksTheNamesTheGameAsksFor) {
    const fs::path modules = fs::path(BRAMO_SOURCE_DIR) / "tests/scripts/guide/modules";
    const fs::path assets = fs::path(BRAMO_SOURCE_DIR) / "examples/guide";
    const fs::path dir = test::make_temp_dir("guide_info");
    const std::vector<std::pair<std::string, fs::path>> layout = {
        {"main.lua", modules / "main_with_util.lua"},  {"util.lua", modules / "util.lua"},
        {"gfx/sheet.png", assets / "gfx/sheet.png"},   {"sfx/blip.wav", assets / "sfx/blip.wav"},
        {"main_export_info", modules / "main_export_info"},
    };
    for (const auto& [name, source] : layout) {
        fs::create_directories((dir / name).parent_path());
        test::write_file(dir / name, test::read_file(source));
    }
    test::write_file(dir / "notes.txt", "not for players");
    const auto r = test::run_program(dir, {"--info", "main.lua"}, 30000, {}, test::kwzpack_program());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const test::kwz_decoded d = test::kwz_decode(test::read_file(dir / "data.kwz"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.root, "main.lua");
    const std::vector<std::pair<std::string, std::string>> want = {
        {"main.lua", test::read_file(modules / "main_with_util.lua")},
        {"util", test::read_file(modules / "util.lua")},
        {"gfx/sheet.png", test::read_file(assets / "gfx/sheet.png")},
        {"sfx/blip.wav", test::read_file(assets / "sfx/blip.wav")},
    };
    EXPECT_EQ(d.files, want);
    fs::remove_all(dir);
}

TEST(Guide, BlockReaderTakesMarksAndSkipsOtherFences) {
    const auto blocks = marked_blocks({
        "<!-- file: tests/scripts/a.lua -->",
        "```lua",
        "x = 1",
        "```",
        "```sh",
        "kwzpack data.kwz main.lua",
        "```",
        "```lua",
        "y = 2",
        "",
        "```",
        "<!-- file: tests/scripts/list -->",
        "```text",
        "include : lua : util",
        "```",
    });
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].file, "tests/scripts/a.lua");
    EXPECT_EQ(blocks[0].content, "x = 1\n");
    EXPECT_EQ(blocks[1].file, "");
    EXPECT_EQ(blocks[1].content, "y = 2\n\n");
    EXPECT_EQ(blocks[1].line, 8);
    EXPECT_EQ(blocks[2].file, "tests/scripts/list");
    EXPECT_FALSE(blocks[2].lua);
    EXPECT_EQ(blocks[2].content, "include : lua : util\n");
}

}  // namespace
