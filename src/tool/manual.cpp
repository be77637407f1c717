#include "tool/manual.h"

namespace bramo::tool {

void shutdown_manual() {}

}  // namespace bramo::tool
