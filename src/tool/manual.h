#pragma once
// The built-in manual and changelog, built from the marked-up manual data text. Nothing in the
// runtime loads it, so the queries answer as for an empty manual unless init_manual is called.
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types.h"

namespace bramo::tool {

// --- Model ---
struct arg_t {
    std::string text;
    i32 depth = 0;  // optional levels open at this argument; 0 when required
};
struct def_t {
    std::string name;
    std::vector<arg_t> args;
};
struct cat_t;
struct foo_t {
    cat_t* cat = nullptr;  // not owning
    std::vector<def_t> defs;
    std::vector<std::string> desc;
    std::vector<std::string> notes;
    std::vector<std::string> see_also;
};
struct cat_t {
    std::string name;
    std::vector<std::string> desc;
    std::list<foo_t> foos;  // a list, so map entries stay valid while it grows
};
struct change_t {
    u32 kind = 0;  // 0 Added, 1 Changed, 2 Fixed
    std::string text;
};
struct ver_t {
    std::string name;
    std::vector<change_t> changes;
};
struct entry_t {
    u32 kind = 0;         // 0 category, 1 function
    void* ptr = nullptr;  // the cat_t or foo_t, not owning
};

extern std::list<cat_t> __cats;
extern std::list<ver_t> __changelog;
extern std::unordered_map<std::string, entry_t> __man_map;
// Two lines, each beginning with two blanks, without a final line feed.
extern const char* const __intro;

// --- Loading ---
// Builds the manual from the key "manual" of the saved-data set "bramo".
void init_manual();
// Builds the manual from a data text; an empty text reports and keeps the manual held.
void _build_manual(std::string_view data);
// Appends the signature in data[start, end) to `foo`; returns its name.
std::string _read_def(foo_t& foo, std::string_view data, u32 start, u32 end);

// --- Queries (each prints on the console and returns its text) ---
// The console's command summary.
std::string help();
// The overview: intro, usage and the category names.
std::string man(bool print);
// The page of a category or function, or the not-known message.
std::string man(const std::string& name, bool print);
// The entry of the first changelog version, or empty.
std::string changelog();
// The entry of one version ("v" before it is dropped); empty after an error report.
std::string changelog(const std::string& version);
// Writes the whole manual to "manual.txt".
void mantxt();
// Empties the name map and the categories.
void shutdown_manual();

// --- Rendering helpers ---
// The signature lines of a function.
std::string _foo_def(const foo_t& foo);
// The entry of one version.
std::string _changelog(const ver_t& ver);
// Appends before + item + after for each item.
void _add_listed(std::string& out, const std::vector<std::string>& items, const char* before, const char* after);

}  // namespace bramo::tool
