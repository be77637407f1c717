#include "storage/bank.h"

namespace bramo::bank {

void reset_banks() {}

}  // namespace bramo::bank
