#pragma once
// Engine maths and random numbers. (Placeholder until the maths module lands.)

namespace bramo::math {

// Seeds the generator from the clock.
void srand();

}  // namespace bramo::math
