#pragma once
// Virtual memory of named chunks. (Placeholder until the memory module lands.)
#include <string>

#include "core/types.h"

namespace bramo::memory {

// Creates a chunk and makes it current.
bool newchk(u32 size, const std::string& name);
// Releases every chunk at shutdown.
void freemem();

}  // namespace bramo::memory
