#pragma once
// Engine clock and frame pacing. (Placeholder until the clock lands.)

namespace bramo::time {

void init_time();
// Frame timing and the frame limiter's wait.
void update_time();
void reset_time();
// Seconds since start-up.
double t();

}  // namespace bramo::time
