#pragma once
// Engine clock, frame pacing, pauses and the calendar. All timing comes from a 32-bit millisecond
// tick counter; every difference of ticks is taken modulo 2^32, so its wrap-around does no harm.
#include <atomic>

#include "core/types.h"

namespace bramo::time {

// Frame limiter state (durations in whole milliseconds).
extern u32 __frame_time;               // target frame duration; 0 means no limit
extern std::atomic<u32> __start_time;  // tick from which t() counts; also read on the audio thread
extern u32 __last_time;                // tick at the end of the last frame, after the wait
extern u32 __delta_time;               // length of the last frame, after the wait
extern double __ddelta_time;           // the same in seconds
extern u32 __real_frame_time_buffer[64];  // work time of the last 64 frames, before the wait
extern u32 __frame_time_buffer[64];       // whole length of the last 64 frames
extern u32 __ft_idx;                      // ring slot written last, shared by both rings

// Longest pause sleep and freeze make, in milliseconds (one hour).
constexpr u32 MAX_PAUSE_MS = 3600u * 1000u;

// Life cycle
// Starts the clock and the limiter (target 16 ms).
void init_time();
// Target back to 16 ms, clock restarted at 0; the rings and the last frame are kept.
void reset_time();
// Once per frame: measure the work, wait for the rest of the target, record the frame.
void update_time();

// Limiter and clock
// Target frame duration 1000 / fps ms (integer division); 0 removes the limit.
void fpslimit(u32 fps);
// Seconds since the clock started or was last reset; safe on the audio thread.
double t();
// The last frame's length in seconds.
double dt();
// Frames per second over the last 64 frames.
double fps();
// Average work time per frame in seconds, without the limiter's wait.
double aft();

// Pauses (negative, not-a-number and infinite durations, and those of 2^32 ms or more, wait
// nothing; long ones at most MAX_PAUSE_MS)
// Waits; the time counts into the current frame.
void sleep(double seconds);
// Waits; the time is left out of the current frame.
void freeze(double seconds);
// Whole milliseconds of a pause of that many seconds, clamped as above.
u32 _pause_ms(double seconds);

// Calendar: local and UTC date and time of now; null outputs are skipped.
void ltime(int* sec, int* min, int* hour, int* day, int* month, int* year, int* weekday);
void gtime(int* sec, int* min, int* hour, int* day, int* month, int* year, int* weekday);

// Thin wrappers: seconds since 1970, the tick count, a plain wait.
i64 __time();
u32 _ticks();
void _sleep(u32 ms);

// Clock seam: the tick source and the wait (SDL_GetTicks and SDL_Delay by default). Tests put a
// fake clock here to check pacing without real waiting; null restores the default.
using ticks_fn = u32 (*)();
using delay_fn = void (*)(u32 ms);
void _set_clock(ticks_fn ticks, delay_fn delay);

}  // namespace bramo::time
