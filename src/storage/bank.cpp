// Data banks: the registry, the current bank, element access and bank text.
#include "storage/bank.h"

#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include "core/checked.h"
#include "core/debug.h"
#include "storage/file.h"
#include "storage/project.h"

namespace bramo::bank {

std::unordered_map<std::string, std::unique_ptr<bank_t>> __banks;
bank_t* __curbnk = nullptr;

namespace {

// Removes a registered bank: its request goes, and it is no longer current.
void remove(decltype(__banks)::iterator it) {
    std::unique_ptr<bank_t> dead = std::move(it->second);
    __banks.erase(it);
    if (__curbnk == dead.get()) __curbnk = nullptr;
    _delbnk_t(dead.release());
}

bank_t* find(const std::string& name) {
    const auto it = __banks.find(name);
    return it == __banks.end() ? nullptr : it->second.get();
}

bool ends_with_bnk(const std::string& s) { return s.size() > 4 && s.compare(s.size() - 4, 4, ".bnk") == 0; }

// W, H and D of a bank text and where its HEX starts; nothing when it lacks a separator or a
// number. Each number is read as the standard decimal conversion reads it (leading blanks, a sign,
// digits up to the first other character) and then taken as unsigned.
struct bank_head {
    u32 w, h, depth;
    std::size_t hex_at;
};
std::optional<bank_head> parse_head(const std::string& data) {
    std::size_t at[3];
    std::size_t from = 0;
    for (std::size_t& a : at) {
        a = data.find(':', from);
        if (a == std::string::npos) return std::nullopt;
        from = a + 1;
    }
    const std::string_view s(data);
    const auto w = checked::parse_i32(s.substr(0, at[0]));
    const auto h = checked::parse_i32(s.substr(at[0] + 1, at[1] - at[0] - 1));
    const auto d = checked::parse_i32(s.substr(at[1] + 1, at[2] - at[1] - 1));
    if (!w || !h || !d) return std::nullopt;
    return bank_head{static_cast<u32>(*w), static_cast<u32>(*h), static_cast<u32>(*d), at[2] + 1};
}

}  // namespace

bank_t* _newbnk_t(const std::string& name, u32 w, u32 h, u32 depth, i32* addr) {
    if (const auto it = __banks.find(name); it != __banks.end()) {
        debug::w_log("Bank '" + name + "' already exists, deleting it.");
        remove(it);
    }
    if (depth != 1 && depth != 2 && depth != 4) {
        debug::w_log("Could not create bank '" + name + "': depth needs to be either 1, 2 or 4.");
        return nullptr;
    }
    // Element offsets are computed from w, h and depth: the whole product must fit the request's
    // 32-bit size, or accesses would reach past it. A side past the signed range (a negative one in
    // a text) is refused too, even in an empty bank: its exported text would not read back.
    const u32 side_max = static_cast<u32>(std::numeric_limits<i32>::max());
    const auto size = w <= side_max && h <= side_max
                          ? checked::mul(u64{w} * h, depth, std::numeric_limits<u32>::max())
                          : std::nullopt;
    if (!size) {
        debug::r_log("Could not create bank '" + name + "': " + std::to_string(w) + " x " + std::to_string(h) + " x " +
                     std::to_string(depth) + " bytes is too big.");
        return nullptr;
    }
    u32 start = 0;
    const memory::handle_t handle = memory::reqchk_at(*addr, static_cast<u32>(*size), name + "_bnk", &start);
    if (handle) *addr = static_cast<i32>(start);
    if (handle == nullptr) {
        debug::r_log("Could not create bank '" + name + "': memory req failed.");
        return nullptr;
    }
    auto* b = new bank_t;
    b->name = name;
    b->w = w;
    b->h = h;
    b->depth = depth;
    b->data = handle;
    b->size = static_cast<u32>(*size);
    b->chunk = memory::chkinfo(nullptr, nullptr, nullptr);
    b->addr = *addr;
    return b;
}

void _delbnk_t(bank_t* bank) {
    if (bank == nullptr) return;
    // By handle: it finds the bank's own request in whichever chunk it lies, never another
    // request of the same name in the chunk that happens to be current.
    memory::unreq(bank->data);
    delete bank;
}

bool newbnk(const std::string& name, u32 w, u32 h, u32 depth, i32 addr) {
    bank_t* b = _newbnk_t(name, w, h, depth, &addr);
    if (b == nullptr) return false;
    if (b->size != 0) std::memset(*b->data, 0, b->size);
    __banks[name].reset(b);
    __curbnk = b;
    return true;
}

bool newbnk(const std::string& name, const std::string& data, i32 addr) {
    std::string text = data;
    // A ".bnk" name is followed to its content, which may name another file in turn; a name met
    // twice would be followed forever.
    std::set<std::string> followed;
    while (ends_with_bnk(text)) {
        if (!followed.insert(text).second) {
            debug::r_log("Couldn't make bank '" + name + "': '" + text + "' names itself.");
            return false;
        }
        std::string content = file::file(text);
        if (content.empty()) content = file::getprj(text);
        text = std::move(content);
    }
    const std::optional<bank_head> head = parse_head(text);
    if (!head) {
        debug::r_log("Couldn't make bank '" + name + "': data string is misformatted.");
        return false;
    }
    if (!newbnk(name, head->w, head->h, head->depth, addr)) return false;
    // The hex stops at the bank's end: the bytes after it belong to other owners.
    const std::size_t room = std::size_t{__curbnk->size} * 2;
    const std::size_t len = std::min(text.size() - head->hex_at, room);
    if (len != 0) memory::write(static_cast<u32>(__curbnk->addr), text.substr(head->hex_at, len), false);
    return true;
}

void delbnk() {
    if (__curbnk == nullptr) return;
    remove(__banks.find(__curbnk->name));
}

void delbnk(const std::string& name) {
    const auto it = __banks.find(name);
    if (it == __banks.end()) {
        debug::w_log("Could not delete inexistant bank '" + name + "'.");
        return;
    }
    remove(it);
    debug::log("Deleted bank '" + name + "'.");
}

void reset_banks() {
    while (!__banks.empty()) delbnk(std::string(__banks.begin()->first));
    __curbnk = nullptr;
}

std::string bank() { return __curbnk ? __curbnk->name : std::string(); }

void bank(const std::string& name) {
    if (__curbnk != nullptr && __curbnk->name == name) return;
    bank_t* b = find(name);
    if (b == nullptr) {
        debug::w_log("Bank '" + name + "' doesn't exist.");
        return;
    }
    __curbnk = b;
}

void bnksize(u32* w, u32* h, u32* depth) {
    if (__curbnk == nullptr) return;
    if (w) *w = __curbnk->w;
    if (h) *h = __curbnk->h;
    if (depth) *depth = __curbnk->depth;
}

void _bset(bank_t* bank, u32 x, u32 y, u32 value, i32 byte) {
    if (bank == nullptr || x >= bank->w || y >= bank->h) return;
    const u64 at = (u64{y} * bank->w + x) * bank->depth;
    u8* p = *bank->data + at;
    const u32 b = static_cast<u32>(byte);
    if (bank->depth == 1 || b < bank->depth) {
        p[bank->depth == 1 ? 0 : b] = static_cast<u8>(value);
        return;
    }
    for (u32 i = 0; i < bank->depth; ++i) p[i] = static_cast<u8>(value >> (8 * i));
}

i32 _bget(const bank_t* bank, u32 x, u32 y, i32 byte) {
    if (bank == nullptr || x >= bank->w || y >= bank->h) return 0;
    const u64 at = (u64{y} * bank->w + x) * bank->depth;
    const u8* p = *bank->data + at;
    const u32 b = static_cast<u32>(byte);
    if (bank->depth == 1) return p[0];
    if (b < bank->depth) return p[b];
    u32 v = 0;
    for (u32 i = 0; i < bank->depth; ++i) v |= u32{p[i]} << (8 * i);
    return static_cast<i32>(v);
}

void bset(u32 x, u32 y, u32 value, i32 byte) { _bset(__curbnk, x, y, value, byte); }
void bset(const std::string& name, u32 x, u32 y, u32 value, i32 byte) { _bset(find(name), x, y, value, byte); }
i32 bget(u32 x, u32 y, i32 byte) { return _bget(__curbnk, x, y, byte); }
i32 bget(const std::string& name, u32 x, u32 y, i32 byte) { return _bget(find(name), x, y, byte); }

std::string _expbnk(const bank_t* bank) {
    std::string hex;
    {
        memory::chunk_guard in(bank->chunk);
        // The guard leaves another chunk current only if the bank's own chunk were gone, which the
        // memory refuses while the bank's request lives; never read a foreign chunk then.
        if (memory::chkinfo(nullptr, nullptr, nullptr) == bank->chunk)
            hex = memory::read(static_cast<u32>(bank->addr), bank->size, false);
    }
    return std::to_string(bank->w) + ":" + std::to_string(bank->h) + ":" + std::to_string(bank->depth) + ":" + hex;
}

std::string expbnk() {
    if (__curbnk == nullptr) {
        debug::w_log("Tried to export inexistant bank.");
        return {};
    }
    return _expbnk(__curbnk);
}

std::string expbnk(const std::string& name) {
    const bank_t* b = find(name);
    if (b == nullptr) {
        debug::w_log("Tried to export inexistant bank '" + name + "'.");
        return {};
    }
    return _expbnk(b);
}

}  // namespace bramo::bank
