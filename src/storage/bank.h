#pragma once
// Data banks: named 2D arrays of 1-, 2- or 4-byte elements held in a request of the virtual memory
// named after the bank followed by "_bnk". Element (x, y) starts at byte (y * w + x) * depth and is
// little-endian. One bank is the current bank, on which the forms without a name work.
//
// Bank text, also the whole content of a ".bnk" file: W ":" H ":" D ":" HEX, with W, H and D in
// decimal and HEX two digits per byte (upper case when written; either case is read).
#include <memory>
#include <string>
#include <unordered_map>

#include "core/memory.h"
#include "core/types.h"

namespace bramo::bank {

struct bank_t {
    std::string name;
    u32 w = 0;
    u32 h = 0;
    u32 depth = 0;                     // bytes per element: 1, 2 or 4
    memory::handle_t data = nullptr;   // the request name + "_bnk"
    u32 size = 0;                      // w * h * depth bytes
    std::string chunk;                 // the chunk that was current when the bank was made
    i32 addr = 0;                      // the request's start in that chunk
};

// Registry by name (it owns the records) and the current bank (null for none).
extern std::unordered_map<std::string, std::unique_ptr<bank_t>> __banks;
extern bank_t* __curbnk;

// --- Making and deleting ---
// An empty bank (all bytes 0) in the current chunk at addr (negative: the first place that fits);
// it becomes current. False when refused (depth, size or memory), after reporting.
bool newbnk(const std::string& name, u32 w, u32 h, u32 depth, i32 addr);
// A bank from bank text, or from the ".bnk" file that `data` names (the disk first, then the
// project data).
bool newbnk(const std::string& name, const std::string& data, i32 addr);
// Deletes the current bank, silently.
void delbnk();
// Deletes bank `name`.
void delbnk(const std::string& name);
// Deletes every bank (before each run of a game).
void reset_banks();

// --- Selecting and querying ---
// The current bank's name; empty when there is none.
std::string bank();
// Makes bank `name` current.
void bank(const std::string& name);
// Width, height and depth of the current bank into the outputs that are not null; nothing
// without a current bank.
void bnksize(u32* w, u32* h, u32* depth);

// --- Elements ---
// byte 0 to depth - 1 addresses that byte of the element alone; any other value (-1) the whole
// element. Out of bounds, no current bank or an unknown name: writes nothing, reads 0.
void bset(u32 x, u32 y, u32 value, i32 byte);
void bset(const std::string& name, u32 x, u32 y, u32 value, i32 byte);
i32 bget(u32 x, u32 y, i32 byte);
i32 bget(const std::string& name, u32 x, u32 y, i32 byte);

// --- Bank text ---
// The current bank, or bank `name`, as bank text; empty with a warning when there is none.
std::string expbnk();
std::string expbnk(const std::string& name);

// --- Support ---
// The record and its request, or null after reporting. A bank of that name is deleted first.
bank_t* _newbnk_t(const std::string& name, u32 w, u32 h, u32 depth, i32* addr);
// Releases the record's request and destroys it.
void _delbnk_t(bank_t* bank);
std::string _expbnk(const bank_t* bank);
void _bset(bank_t* bank, u32 x, u32 y, u32 value, i32 byte);
i32 _bget(const bank_t* bank, u32 x, u32 y, i32 byte);

}  // namespace bramo::bank
