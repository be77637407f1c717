#pragma once
// The project data file "data.kwz": the main script path and the project's files, packed.
//
// File: B (u32, big-endian: the blob's length) + the blob as one zlib stream (level 9).
// Blob: R (u16 BE) + the main script path (R bytes), then entries back to back:
//   P (u16 BE) + path (P bytes) + N (u32 BE: content length) + S (u32 BE) + S stored bytes,
//   where the stored bytes are the byte-reversed zlib stream (level 1) of the reversed content.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/types.h"

namespace bramo::file {

// One indexed entry: where its stored bytes lie in the blob and how long its content is.
struct _dat_chunk_t {
    u32 offset = 0;    // position in the blob of the first stored byte
    u32 stored = 0;    // number of stored bytes
    u32 unpacked = 0;  // length of the content
};

// Buffers from the C heap, so that they can grow in place while a stream inflates into them.
struct _free_deleter {
    void operator()(void* p) const;
};
using _heap_bytes = std::unique_ptr<u8[], _free_deleter>;

// The whole inflated blob, read by position.
struct _blob_t {
    _heap_bytes bytes;
    u32 size = 0;
};

// Main script path, the loaded blob and its index (keyed by the exact stored path bytes).
extern std::string __root;
extern std::string __name;
extern _blob_t __data_file;
extern std::unordered_map<std::string, _dat_chunk_t> __map;

// --- Reading ---
// Reads, inflates and indexes a data file; hands its main script to the script runtime. True when
// loaded; a missing, short or damaged file loads nothing and leaves the earlier data as it was.
bool loadprj(const std::string& file);
// The content stored under exactly `path`; empty when not packed, nothing is loaded, or the entry
// does not inflate to its length (reported).
std::string getprj(const std::string& path);
// Reverses `len` bytes at `buf` in place.
void _flip_buffer(unsigned char* buf, unsigned int len);
// Inflates the zlib stream `in` that announces `announced` bytes into `out` (`got` bytes). Memory
// grows with the output the stream actually gives, never reserved ahead from the announcement,
// so a header that lies costs nothing. The status is zlib's, as its one-call uncompress gives it:
// Z_OK for a whole stream, Z_BUF_ERROR when it holds more than announced, Z_DATA_ERROR when it is
// damaged or cut short, Z_MEM_ERROR when memory runs out.
// `grow(cap)` gives room for cap bytes that keeps the first ones inflated so far, or null.
using grow_fn = std::function<u8*(u64 cap)>;
int _inflate(const u8* in, u64 in_len, u64 announced, const grow_fn& grow, u64& got);
// The same into a C heap buffer.
int _inflate(const u8* in, u64 in_len, u64 announced, _heap_bytes& out, u64& got);

// --- Writing (the exporter and the packer) ---
// Status of an encoder step that cannot be encoded: a path over 65535 bytes or a size over 4 GiB.
// Every other non-zero status is zlib's.
constexpr int prj_unfit = 100;
// Starts `blob` with the main script path. Z_OK (0) or prj_unfit.
int _prj_begin(std::string& blob, const std::string& root);
// Appends one file under `path`; nothing is appended unless the result is Z_OK (0).
int _prj_add(std::string& blob, const std::string& path, std::string content);
// The data file's bytes for `blob` into `out`: B and the level-9 stream. Z_OK (0) or a failure.
int _prj_seal(const std::string& blob, std::string& out);

// --- Project of the running game ---
// Records `name` as the main script and its file name without folder and extension as __name.
void newprj(const std::string& name);
// Exports the loaded project to the folder name + export_suffix (storage/export.h).
void expprj(const std::string& name);

}  // namespace bramo::file
