#pragma once
// The export-info list and the exporter.
//
// Export-info file: `__name` + "_export_info" in the current folder, one entry per line:
//   mode ":" type ":" path     (blanks and tabs allowed around the words)
//   "#" comment text
// Modes: include (packed into data.kwz), copy (copied beside it), ignore. Types pick the extension
// tried for a path that is not found as written: lua, png, ttf, wav, mp3, shd (.shader), bnk; txt,
// fil and other words try none. An empty line ends the list.
//
// The export folder, name + export_suffix, holds "data.kwz", every copied file under its listed
// path, and the engine's program and libraries from the saved-data set "bramo".
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/project.h"

namespace bramo::file {

// One line of the export list.
struct prj_entry_t {
    std::string path;  // as listed; for a comment, its text
    char mode = '#';   // 'i' include, 'c' copy, 'e' ignore, '#' comment
    char type = ' ';   // 'l' lua, 'p' png, 'a' ttf, 'w' wav, 'm' mp3, 's' shd, 'b' bnk, 't' txt, 'f' fil, ' ' none
};

// The export list, in file order; rebuilt by each export.
extern std::vector<prj_entry_t> __files;

// What an export folder is named after and holds on this system.
inline constexpr const char* export_suffix = "_linux";
// (saved-data key in "bramo", file name in the export folder; "" stands for the export's name)
struct engine_file_t {
    const char* key;
    const char* file;
};
inline constexpr engine_file_t engine_files[] = {
    {"export_exe", ""},
    {"sdl2_dll", "libSDL2-2.0.so.0"},
    {"steam_api_dll", "libsteam_api.so"},
    {"discord_game_sdk_dll", "libdiscord_game_sdk.so"},
};

// --- The list ---
// Entries of an export-info text, up to its end or its first empty line. A mode word that is not
// recognised, or a line missing a separator or its path, is warned about and kept as a comment.
std::vector<prj_entry_t> _parse_export_info(const std::string& text);
// The text of a list, as _writeprj writes it.
std::string _export_info_text(const std::vector<prj_entry_t>& files);
// Rebuilds __files from the export-info file, or the default list when it is missing or empty.
void _readprj();
// Writes __files to the export-info file (only once a project is known).
void _writeprj();
// Appends an entry and writes the file, unless `path` is already listed (note: type, then mode).
void addprj(const std::string& path, char type, char mode);

// --- The exporter ---
// The extension tried for a type letter, or "" for none.
const char* _type_ext(char type);
// Where the exporter finds the file of an entry, relative to the working directory.
std::string _entry_source(const prj_entry_t& e);
// Copies src to dst byte for byte; false after reporting a failure.
bool _copy_file(const std::string& src, const std::string& dst);
// Whether a listed path would lead out of the export folder: an absolute path (a drive letter
// too) or one with a ".." segment. Copy entries with such paths are refused.
bool _leaves_folder(const std::string& path);
// The data file bytes for the main script `root` and the include entries of `files`, each read
// from where the exporter finds it. Copy entries go to `copy` when one is given (in list order,
// between the packed ones); one whose path leaves the export folder is warned about and left out.
// The exporter skips a listed file that does not exist; with `strict` (the packer) that fails the
// pack, and comment lines are not logged. False after reporting a failure; nothing is left in
// `out` then.
using copy_fn = std::function<bool(const prj_entry_t& entry, const std::string& source)>;
bool _pack_project(const std::string& root, const std::vector<prj_entry_t>& files, std::string& out,
                   const copy_fn& copy, bool strict = false);
// What the wipe of the export folder at `at` (absolute, as the exporter resolved it) would take
// with it that it must not: "the game's folder" (the working directory) or "the current folder"
// when something exists at `at` and is one of them or a folder above one, through links too;
// else nullptr.
const char* _wipe_forbidden(const std::filesystem::path& at);
// expprj(name), declared with the project data, exports the loaded project to name + export_suffix.

}  // namespace bramo::file
