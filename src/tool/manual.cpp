/*
 * Parses the manual data text line by line into categories, functions and changelog versions, and
 * indexes categories and functions by name. Each line's first non-blank character marks its kind
 * and the rest of the line is its text; lines with an unknown marker are skipped. '#', '>' and '*'
 * open a new category, function or version, and the other markers attach to the most recent one.
 * Signature lines are split into a name and arguments, with '[' marking optional depth. The
 * records live in lists, so the name map's raw pointers stay valid while later lines append.
 */
#include "tool/manual.h"

#include "core/debug.h"
#include "storage/saved.h"

namespace bramo::tool {

// Categories in data order; a list, so map pointers to them stay valid as it grows.
std::list<cat_t> __cats;
std::list<ver_t> __changelog;
// Each category name and function signature name mapped to its record; kind 0 points at a cat_t,
// kind 1 at a foo_t.
std::unordered_map<std::string, entry_t> __man_map;

namespace {

// End of the word that starts at `from`: the next blank or line feed before `end`, else `end`.
u32 word_end(std::string_view data, u32 from, u32 end) {
    u32 i = from;
    while (i < end && data[i] != ' ' && data[i] != '\n') ++i;
    return i;
}

// Splits on single blanks: two blanks in a row give an empty word, and empty text gives one empty
// word.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', from);
        out.emplace_back(text.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from));
        if (blank == std::string_view::npos) return out;
        from = blank + 1;
    }
}

void read_change(ver_t* ver, std::string_view text) {
    static constexpr const char* kinds[] = {"Added", "Changed", "Fixed"};
    const std::size_t colon = text.find(':');
    // The kind is the text before the first colon, or the whole text when there is none.
    const std::string_view kind = text.substr(0, colon);
    for (u32 k = 0; k < 3; ++k) {
        if (kind != kinds[k]) continue;
        // The blank after the colon is skipped whatever it is.
        const std::string_view rest =
            colon != std::string_view::npos && colon + 2 <= text.size() ? text.substr(colon + 2) : std::string_view{};
        // A change before any version is recognized but not kept.
        if (ver != nullptr) ver->changes.push_back({k, std::string(rest)});
        return;
    }
    debug::w_log("Not recognizing '" + std::string(kind) + "' change type in changelog data.");
}

}  // namespace

std::string _read_def(foo_t& foo, std::string_view data, u32 start, u32 end) {
    if (end > data.size()) end = static_cast<u32>(data.size());
    // Out-of-range bounds are pulled inside the data, so the substrings below stay within it.
    if (start > end) start = end;
    u32 sep = word_end(data, start, end);
    def_t& def = foo.defs.emplace_back();
    def.name = std::string(data.substr(start, sep - start));
    i32 depth = 0;
    while (sep < end) {
        const u32 from = sep + 1;
        sep = word_end(data, from, end);
        std::string_view word = data.substr(from, sep - from);
        // A '[' raises the depth for this and all later arguments and depth never falls, so "spr n
        // [x [y" gives depths 0, 1 and 2.
        if (!word.empty() && word.front() == '[') {
            ++depth;
            word.remove_prefix(1);
        }
        def.args.push_back({std::string(word), depth});
    }
    return def.name;
}

void init_manual() { _build_manual(file::getdat("bramo", "manual")); }

void _build_manual(std::string_view data) {
    if (data.empty()) {
        debug::r_log("Couldn't get manual data from bramo.kwz.");
        return;
    }
    __man_map.clear();
    __cats.clear();
    __changelog.clear();
    // Lines whose owner does not exist yet (a function before any category, a note before any
    // function, a change before any version) are ignored.
    cat_t* cat = nullptr;
    foo_t* foo = nullptr;
    ver_t* ver = nullptr;
    const std::size_t n = data.size();
    std::size_t pos = 0;
    while (pos < n) {
        while (pos < n && data[pos] == ' ') ++pos;
        if (pos >= n) break;
        if (data[pos] == '\n') {
            ++pos;
            continue;
        }
        const char marker = data[pos];
        const std::size_t lf = data.find('\n', pos + 1);
        const u32 start = static_cast<u32>(pos + 1);
        const u32 end = static_cast<u32>(lf == std::string_view::npos ? n : lf);
        const std::string_view text = data.substr(start, end - start);
        switch (marker) {
            case '#':
                cat = &__cats.emplace_back();
                cat->name = std::string(text);
                foo = nullptr;
                // A later category of the same name replaces the map entry.
                __man_map[cat->name] = {0, cat};
                break;
            case '^':
                if (foo != nullptr) {
                    foo->desc.emplace_back(text);
                } else if (cat != nullptr) {
                    cat->desc.emplace_back(text);
                }
                break;
            case '>':
                if (cat == nullptr) break;
                foo = &cat->foos.emplace_back();
                foo->cat = cat;
                // '>' opens a new function and overwrites any entry of its name; '|' adds another
                // signature to the current function but keeps an existing entry.
                __man_map[_read_def(*foo, data, start, end)] = {1, foo};
                break;
            case '|':
                if (foo != nullptr) __man_map.try_emplace(_read_def(*foo, data, start, end), entry_t{1, foo});
                break;
            case '-':
                if (foo != nullptr) foo->notes.emplace_back(text);
                break;
            case '&':
                if (foo != nullptr) {
                    for (std::string& w : words(text)) foo->see_also.push_back(std::move(w));
                }
                break;
            case '*':
                ver = &__changelog.emplace_back();
                ver->name = std::string(text);
                break;
            case '=':
                read_change(ver, text);
                break;
            default:
                break;  // a comment
        }
        // A last line without a line feed ends the parse.
        if (lf == std::string_view::npos) break;
        pos = lf + 1;
    }
}

// The changelog is left as it is.
void shutdown_manual() {
    __man_map.clear();
    __cats.clear();
}

}  // namespace bramo::tool
