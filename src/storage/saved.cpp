// The saved-data store: sets of keyed values and their record files.
#include "storage/saved.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <optional>

#include "core/debug.h"
#include "core/types.h"
#include "storage/file.h"

namespace bramo::file {

// Owns every open set by name; find_set hands out pointers into it, which stay valid until that
// entry is erased by deldat.
std::unordered_map<std::string, dat_t> __datas;

namespace {

// Null when no set of that name is open, which is how each operation below quietly does nothing on
// such a set.
dat_t* find_set(const std::string& name) {
    const auto it = __datas.find(name);
    return it == __datas.end() ? nullptr : &it->second;
}

// The checks that setdat and filetodat share; false after reporting.
bool key_ok(const std::string& key) {
    if (key.empty()) {
        debug::r_log("Empty key for setdat() call.");
        return false;
    }
    // The record stores the key length in one byte, so 255 is the most it can express.
    if (key.size() > dat_key_max) {
        debug::r_log("Key is too long for setdat() call. (>255)");
        return false;
    }
    return true;
}

// A version text read as the standard decimal conversion reads it (leading white space, a sign,
// digits up to the first other character). Nothing when it holds no digits. Values too large for
// an int saturate: they can only come from a newer version.
std::optional<long long> version_of(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first = i;
    long long v = 0;
    // Capping at 2^40 keeps v * 10 + 9 far below the long long limit. For example, "  +12x" gives
    // 12, while "-" gives nothing.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(v * 10 + (text[i] - '0'), 1LL << 40);
    if (i == first) return std::nullopt;
    return negative ? -v : v;
}

// The bytes are read as unsigned so that 0xFF does not sign-extend. For example, 05 01 00 00 gives
// 261.
u32 le32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return u32{b[0]} | (u32{b[1]} << 8) | (u32{b[2]} << 16) | (u32{b[3]} << 24);
}

}  // namespace

void _read_dat(const std::string& bytes, std::unordered_map<std::string, std::string>& out) {
    const char* b = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t k = static_cast<unsigned char>(b[pos]);
        // Lengths are checked against what is left before anything is taken from the file.
        if (size - pos - 1 < k + 4) break;
        const std::size_t key_at = pos + 1;
        const u32 v = le32(b + key_at + k);
        const std::size_t value_at = key_at + k + 4;
        // A length of up to 4 GiB is compared against what is left, never added to pos first.
        if (size - value_at < v) break;
        // A repeated key in the file replaces its earlier value.
        out.insert_or_assign(std::string(b + key_at, k), std::string(b + value_at, v));
        pos = value_at + v;
    }
}

std::string _write_dat(const std::unordered_map<std::string, std::string>& values) {
    std::string out;
    std::size_t total = 0;
    // Each record has 5 header bytes (1 for the key length, 4 for the value length); skipped
    // records can only make this reserve too large.
    for (const auto& [key, value] : values) total += 5 + key.size() + value.size();
    out.reserve(total);
    for (const auto& [key, value] : values) {
        if (key.size() > dat_key_max || value.size() > 0xFFFFFFFFu) continue;
        out += static_cast<char>(key.size());
        out += key;
        const u64 v = value.size();
        // Four bytes, lowest first, matching what le32 reads back.
        for (int s = 0; s < 32; s += 8) out += static_cast<char>((v >> s) & 0xFF);
        out += value;
    }
    return out;
}

void newdat(const std::string& file, const std::string& name) {
    constexpr std::string_view ext = ".kwz";
    const bool has_ext = file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0;
    const std::string path = write_path(has_ext ? file : file + std::string(ext));
    // Creates the entry or reuses an open one; assigning a fresh dat_t drops its unsaved values
    // and any detached flag.
    dat_t& set = __datas[name];
    set = dat_t{};
    set.file = path;

    std::string bytes;
    int err = 0;
    // An empty path or a failed read leaves values empty, so the set opens empty.
    if (!path.empty() && _read_whole(path, bytes, err) == io_e::ok) _read_dat(bytes, set.values);
    bytes = std::string();
    // Counted before the version keys are stamped, so the log reports the records read from the
    // file.
    std::size_t count = set.values.size();

    if (const auto it = set.values.find(kwz_ver_key); count != 0 && it != set.values.end()) {
        const std::string text = it->second;
        const std::optional<long long> v = version_of(text);
        if (!v) {
            // Records were read, so the file is in this format; its version field alone is damaged.
            debug::w_log("File " + path + " has a version '" + text + "' that is not a number, reading it as is.");
        } else if (*v > kwz_version) {
            debug::w_log("Cannot use file " + path + " because it was made with a newer version of Bramo.");
            set.values.clear();
            set.detached = true;
            count = 0;
        } else {
            // An accepted version, for example "5", is kept in the previous-version key.
            set.values[prv_ver_key] = text;
        }
    }
    // Always stamped, so the next save writes the current version whatever the file held.
    set.values[kwz_ver_key] = std::to_string(kwz_version);
    if (count == 0) {
        debug::log("Opened empty dat '" + name + "'.");
    } else {
        debug::log("Opened dat '" + name + "' with " + std::to_string(count) + " blocks.");
    }
}

void newdat(const std::string& name) { newdat(name, name); }

void setdat(const std::string& name, const std::string& key, const std::string& value, bool save) {
    dat_t* set = find_set(name);
    if (set == nullptr) return;
    if (!key_ok(key)) return;
    set->values.insert_or_assign(key, value);
    if (save) savdat(name);
}

std::string getdat(const std::string& name, const std::string& key) {
    const dat_t* set = find_set(name);
    if (set == nullptr) return {};
    const auto it = set->values.find(key);
    // A missing key and a stored empty value both come back as an empty string.
    return it == set->values.end() ? std::string() : it->second;
}

void remdat(const std::string& name, const std::string& key) {
    if (dat_t* set = find_set(name)) set->values.erase(key);
}

void clrdat(const std::string& name) {
    dat_t* set = find_set(name);
    if (set == nullptr) return;
    set->values.clear();
    // Restores the version key so a later save still carries it.
    set->values[kwz_ver_key] = std::to_string(kwz_version);
}

void savdat(const std::string& name) {
    const dat_t* set = find_set(name);
    if (set == nullptr) return;
    if (set->detached) {
        debug::w_log("Did not save dat '" + name + "': its file " + set->file +
                     " was made with a newer version of Bramo.");
        return;
    }
    // Starts as EINVAL so the empty-file case reports a reason; otherwise _write_whole sets it.
    int err = EINVAL;
    if (set->file.empty() || _write_whole(set->file, _write_dat(set->values), err) != io_e::ok) {
        debug::r_log("Could not save dat '" + name + "' to " + set->file + ": " + std::strerror(err) + ".");
        return;
    }
    debug::log("Saved dat '" + name + "' to: " + set->file);
}

void deldat(const std::string& name) {
    // erase returns 0 when the set was not open, and then nothing is logged.
    if (__datas.erase(name) == 0) return;
    debug::log("Closed dat '" + name + "'.");
}

bool dattofile(const std::string& name, const std::string& key, const std::string& file) {
    const dat_t* set = find_set(name);
    // A set that is not open counts as success here, unlike a missing key.
    if (set == nullptr) return true;
    const auto it = set->values.find(key);
    if (it == set->values.end()) {
        debug::r_log("Couldn't find '" + key + "' in data '" + name + "'.");
        return false;
    }
    const std::string path = write_path(file);
    int err = 0;
    // write_path gives an empty path when it cannot resolve the file; that is reported as EINVAL
    // without trying a write.
    if (path.empty()) err = EINVAL;
    if (err == 0 && _write_whole(path, it->second, err) == io_e::ok) {
        debug::log("Done writing to '" + path + "'.");
        return true;
    }
    // With no resolved path, the report names the file as given.
    debug::r_log("Could not write '" + (path.empty() ? file : path) + "': " + std::strerror(err) + ".");
    return false;
}

void filetodat(const std::string& name, const std::string& key, const std::string& file) {
    dat_t* set = find_set(name);
    if (set == nullptr) return;
    if (!key_ok(key)) return;
    std::string bytes;
    int err = 0;
    // Whatever a failed read left in bytes is dropped, so the key gets an empty value.
    if (_read_whole(file, bytes, err) != io_e::ok) bytes.clear();
    set->values.insert_or_assign(key, std::move(bytes));
}

}  // namespace bramo::file
