#include "core/math.h"

namespace bramo::math {

void srand() {}

}  // namespace bramo::math
