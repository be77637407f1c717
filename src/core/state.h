#pragma once
// Drawing-state records. (Placeholder until the records land.)

namespace bramo::state {

// Takes the next free record and makes it current.
int newstate();

}  // namespace bramo::state
