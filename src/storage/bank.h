#pragma once
// Data banks. (Placeholder until banks land.)

namespace bramo::bank {

// Deletes every bank before a run.
void reset_banks();

}  // namespace bramo::bank
