// The manual's queries and its export to "manual.txt".
#include <string>

#include "core/core.h"
#include "core/debug.h"
#include "storage/file.h"
#include "tool/console.h"
#include "tool/manual.h"

namespace bramo::tool {

// Opens both the man overview and the exported manual.
const char* const __intro =
    "  Welcome to BRAMO!\n"
    "  An engine for small retro-looking 2D games, drawn in palette colours and written in Lua.";

namespace {

const char* const summary =
    "Commands:\n"
    "man - access manual.\n"
    "cd  ls - browse files\n"
    "load [filename]\n"
    "run  stop  resume\n"
    "shutdown\n"
    "\n"
    "You can also use this console while your program runs.\n"
    "Try loading 'example.lua' and running it!\n";

// Ends with the heading that man(bool) follows with the category names.
const char* const usage =
    "\n  Use 'man [category]' to list functions of that category.\n"
    "  Use 'man [function]' to get the description of that function.\n"
    "  Use 'mantxt' to print the complete manual to manual.txt.\n\n"
    "These are the existing categories:\n";

const char* const kind_words[] = {"Added: ", "Changed: ", "Fixed: "};

// A kind outside 0 to 2 gets no prefix.
const char* kind_word(u32 kind) { return kind < 3 ? kind_words[kind] : ""; }

std::string category_page(const cat_t& cat) {
    std::string out = "Category: " + cat.name + "\n";
    _add_listed(out, cat.desc, "\n  ", "");
    out += "\n\n";
    for (const foo_t& foo : cat.foos) {
        const std::string* previous = nullptr;
        for (const def_t& def : foo.defs) {
            // Adjacent signatures sharing a name are listed once: defs "spr", "spr", "sspr" give "
            // spr  sspr"; a first def with an empty name is skipped.
            if (previous != nullptr ? def.name != *previous : !def.name.empty()) out += "  " + def.name;
            previous = &def.name;
        }
    }
    return out;
}

std::string function_page(const foo_t& foo) {
    std::string out = _foo_def(foo);
    _add_listed(out, foo.desc, "\n  ", "");
    _add_listed(out, foo.notes, "\n    ", "");
    if (!foo.see_also.empty()) {
        out += "\n\nSee also:";
        _add_listed(out, foo.see_also, " ", "");
    }
    // A function without a category shows an empty category name.
    out += "\n\nCategory: " + (foo.cat != nullptr ? foo.cat->name : std::string());
    return out;
}

}  // namespace

void _add_listed(std::string& out, const std::vector<std::string>& items, const char* before, const char* after) {
    for (const std::string& item : items) {
        out += before;
        out += item;
        out += after;
    }
}

// Signatures go one per line; args s, i, j at depths 0, 1, 1 give "sub(", a tab, then "s [i j] )",
// and no args give "sub( )".
std::string _foo_def(const foo_t& foo) {
    std::string out;
    bool first = true;
    for (const def_t& def : foo.defs) {
        if (!first) out += '\n';
        first = false;
        out += def.name + "(";
        if (!def.args.empty()) {
            out += '\t';
            i32 reached = 0;
            bool first_arg = true;
            for (const arg_t& arg : def.args) {
                if (!first_arg) out += ' ';
                first_arg = false;
                // At most one bracket opens per argument, and all open brackets close after the
                // last argument.
                if (arg.depth > reached) {
                    out += '[';
                    ++reached;
                }
                out += arg.text;
            }
            out.append(static_cast<std::size_t>(reached), ']');
        }
        out += " )";
    }
    return out;
}

std::string _changelog(const ver_t& ver) {
    std::string out = "v" + ver.name + ":";
    for (const change_t& c : ver.changes) out += std::string("\n  ") + kind_word(c.kind) + c.text;
    return out;
}

std::string help() {
    std::string text = summary;
    console_print(text, nullptr);
    return text;
}

std::string man(bool print) {
    std::string text = std::string(__intro) + usage;
    for (const cat_t& cat : __cats) text += "  " + cat.name;
    // The printed copy gets a final line feed and a "::" separator row first; the returned text
    // has neither.
    if (print) console_print(text + "\n", "::");
    return text;
}

std::string man(const std::string& name, bool print) {
    std::string text;
    // Names are matched exactly, as stored from the category and signature lines.
    const auto it = __man_map.find(name);
    if (it == __man_map.end()) {
        text = name + " is not a known function or category.";
    } else if (it->second.kind == 0) {
        text = category_page(*static_cast<const cat_t*>(it->second.ptr));
    } else {
        text = function_page(*static_cast<const foo_t*>(it->second.ptr));
    }
    if (print) console_print(text + "\n", "--");
    return text;
}

std::string changelog() {
    // An empty changelog returns empty text and prints nothing.
    if (__changelog.empty()) return {};
    std::string text = _changelog(__changelog.front());
    console_print(text, nullptr);
    return text;
}

std::string changelog(const std::string& version) {
    // A leading "v" is dropped, so "v" plus a name and the bare name find the same version.
    const std::string wanted = !version.empty() && version.front() == 'v' ? version.substr(1) : version;
    for (const ver_t& ver : __changelog) {
        if (ver.name != wanted) continue;
        std::string text = _changelog(ver);
        console_print(text, nullptr);
        return text;
    }
    std::string known;
    // On a miss every known version name goes into the report, one per line, in data order.
    for (const ver_t& ver : __changelog) {
        if (!known.empty()) known += '\n';
        known += ver.name;
    }
    debug::r_log(wanted + " version could not be found in the changelog. Known versions are:\n" + known);
    // Nothing is printed on the console after a miss.
    return {};
}

void mantxt() {
    // The export repeats the console pages with tabs for indentation, followed by every changelog
    // version.
    std::string out = "BRAMO v" + std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "." +
                      std::to_string(VERSION_PATCH) + "\n";
    out += "The script library of the bramo engine, and its changes.\n\n";
    out += __intro;
    out += "\n\n";
    for (const cat_t& cat : __cats) {
        out += "\n-------------------------------\n\t" + cat.name + "\n- - - - - - - - - - - - - - - -\n";
        if (!cat.desc.empty()) {
            _add_listed(out, cat.desc, "\n\t", "");
            out += "\n";
        }
        out += "\n\n";
        for (const foo_t& foo : cat.foos) {
            out += _foo_def(foo);
            _add_listed(out, foo.desc, "\n\t", "");
            _add_listed(out, foo.notes, "\n\t\t", "");
            out += "\n\n";
        }
    }
    out += "\n\n-------------------------------\n\tVersion Changelog\n- - - - - - - - - - - - - - - -\n\n";
    for (const ver_t& ver : __changelog) {
        out += "v" + ver.name;
        // Changes use the same kind prefixes as _changelog, indented by a tab.
        for (const change_t& c : ver.changes) out += std::string("\n\t") + kind_word(c.kind) + c.text;
        out += "\n\n";
    }
    // A failed write has been reported; claiming it was saved would be false.
    if (!file::file("manual.txt", out)) return;
    console_print("Saved manual to 'manual.txt'.", nullptr);
}

}  // namespace bramo::tool
