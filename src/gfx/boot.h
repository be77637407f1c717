#pragma once
// The start-up animation played on the first window.

namespace bramo {

// Plays the animation on the current window; returns when it has ended or quitting was asked for.
void boot_anim();

}  // namespace bramo
