#include "core/state.h"

namespace bramo::state {

int newstate() { return 0; }

}  // namespace bramo::state
