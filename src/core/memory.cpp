#include "core/memory.h"

namespace bramo::memory {

bool newchk(u32, const std::string&) { return true; }
void freemem() {}

}  // namespace bramo::memory
