#pragma once
// The saved-data store: named sets of keyed values, each opened from its file, changed in memory
// and written back whole.
//
// File (extension ".kwz"): records back to back to the end of the file, no header or count:
//   K (u8: key length) + key (K bytes) + V (u32, little-endian: value length) + value (V bytes).
// Every open set holds "__kwz_ver" = "6"; "__prv_ver" gets the version text of an accepted file.
//
// The engine's own sets: "bramo" (key "manual": the manual's data text; "export_exe",
// "sdl2_dll", "steam_api_dll", "discord_game_sdk_dll": what the exporter writes beside the data
// file) and "memory" (key "last_cd": the folder last chosen with cd). Operations on a set that is
// not open do nothing and report nothing.
#include <string>
#include <unordered_map>

namespace bramo::file {

// One open set.
struct dat_t {
    std::string file;                                     // resolved when the set was opened
    std::unordered_map<std::string, std::string> values;  // key -> value
    // The file was made by a newer version: the set lives in memory only and is never written
    // over that file.
    bool detached = false;
};

// Open sets by name.
extern std::unordered_map<std::string, dat_t> __datas;

// The format version this engine writes, and the keys that carry versions.
inline constexpr int kwz_version = 6;
inline constexpr const char* kwz_ver_key = "__kwz_ver";
inline constexpr const char* prv_ver_key = "__prv_ver";
// The longest key a record can hold.
inline constexpr std::size_t dat_key_max = 255;

// --- Sets ---
// Opens set `name` from `file` (".kwz" appended unless it ends with it), replacing any open set of
// that name unsaved. A missing file opens an empty set.
void newdat(const std::string& file, const std::string& name);
// The same as newdat(name, name).
void newdat(const std::string& name);
// Writes the set to its file (through a temporary file renamed over it); failures are reported.
void savdat(const std::string& name);
// Closes the set without saving it.
void deldat(const std::string& name);

// --- Values ---
// Sets `key` to `value` (key of 1 to 255 bytes); with `save`, then saves the set.
void setdat(const std::string& name, const std::string& key, const std::string& value, bool save);
// The value of `key`; empty when the set or the key is missing.
std::string getdat(const std::string& name, const std::string& key);
// Removes `key`; not saved.
void remdat(const std::string& name, const std::string& key);
// Removes every key, then sets "__kwz_ver" to "6"; not saved.
void clrdat(const std::string& name);

// --- Between sets and files ---
// Writes the value of `key`, raw, to `file` (resolved against the current folder). False when a
// failure was reported (missing key, or the file could not be written); true otherwise, also
// when the set is not open and nothing was done.
bool dattofile(const std::string& name, const std::string& key, const std::string& file);
// Sets `key` to the whole content of `file` (taken relative to the working directory, not the
// current folder); an unreadable file gives an empty value. Not saved.
void filetodat(const std::string& name, const std::string& key, const std::string& file);

// --- The format, shared with tests and tools ---
// Records of `bytes` into `out`, a later key replacing an earlier one. Reading stops at a record
// cut short by the end, which is dropped. Nothing is allocated beyond what `bytes` holds.
void _read_dat(const std::string& bytes, std::unordered_map<std::string, std::string>& out);
// The file bytes for `values` (keys over 255 bytes are never stored, so all fit).
std::string _write_dat(const std::unordered_map<std::string, std::string>& values);

}  // namespace bramo::file
