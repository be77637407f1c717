#include "core/time.h"

#include <SDL.h>

#include <ctime>

#include "core/debug.h"

namespace bramo::time {

u32 __frame_time = 0;
std::atomic<u32> __start_time{0};
u32 __last_time = 0;
u32 __delta_time = 0;
double __ddelta_time = 0.0;
u32 __real_frame_time_buffer[64] = {};
u32 __frame_time_buffer[64] = {};
u32 __ft_idx = 0;

namespace {

u32 sdl_ticks() { return SDL_GetTicks(); }
void sdl_delay(u32 ms) { SDL_Delay(ms); }

// Read on the audio thread through t(); written only by _set_clock before audio starts.
std::atomic<ticks_fn> __ticks{&sdl_ticks};
delay_fn __delay = &sdl_delay;

constexpr u32 DEFAULT_FRAME = 16;

u32 sum64(const u32 (&ring)[64]) {
    u32 sum = 0;
    for (u32 v : ring) sum += v;  // unsigned, wraps like the counter it adds
    return sum;
}

void fill(const std::tm& tm, int* sec, int* min, int* hour, int* day, int* month, int* year, int* weekday) {
    if (sec) *sec = tm.tm_sec;
    if (min) *min = tm.tm_min;
    if (hour) *hour = tm.tm_hour;
    if (day) *day = tm.tm_mday;
    if (month) *month = tm.tm_mon + 1;
    if (year) *year = tm.tm_year + 1900;
    if (weekday) *weekday = tm.tm_wday;
}

}  // namespace

void _set_clock(ticks_fn ticks, delay_fn delay) {
    __ticks.store(ticks ? ticks : &sdl_ticks);
    __delay = delay ? delay : &sdl_delay;
}

u32 _ticks() { return __ticks.load(std::memory_order_relaxed)(); }
void _sleep(u32 ms) { __delay(ms); }
i64 __time() { return static_cast<i64>(std::time(nullptr)); }

void init_time() {
    __delta_time = 33;
    __ddelta_time = 0.033;
    const u32 now = _ticks();
    __start_time.store(now, std::memory_order_relaxed);
    __last_time = now;
    __frame_time = DEFAULT_FRAME;
    debug::log("Time system initialized.");
}

void reset_time() {
    __frame_time = DEFAULT_FRAME;
    __start_time.store(_ticks(), std::memory_order_relaxed);
}

void update_time() {
    u32 now = _ticks();
    u32 d = now - __last_time;
    __ft_idx = (__ft_idx + 1) & 63;
    __real_frame_time_buffer[__ft_idx] = d;
    __delta_time = d;
    if (d < __frame_time) {
        // One wait for the rest of the frame; an early return of the wait is not made up for.
        _sleep(__last_time + __frame_time - now);
        now = _ticks();
        d = now - __last_time;
    }
    __last_time = now;
    __delta_time = d;
    __frame_time_buffer[__ft_idx] = d;
    __ddelta_time = d * 0.001;
}

void fpslimit(u32 fps) { __frame_time = fps == 0 ? 0 : 1000 / fps; }

double t() { return static_cast<u32>(_ticks() - __start_time.load(std::memory_order_relaxed)) * 0.001; }

double dt() { return __ddelta_time; }

// The + 1 is part of the figure (64 frames of 16 ms give 64000 / 1025); it is added in double so
// that a ring summing to 2^32 - 1 cannot divide by zero.
double fps() { return 64000.0 / (static_cast<double>(sum64(__frame_time_buffer)) + 1.0); }

double aft() { return (sum64(__real_frame_time_buffer) / 64) * 0.001; }

u32 _pause_ms(double seconds) {
    // A script's -1 must not become a wait of 49 days; NaN and negatives wait nothing. Durations
    // whose milliseconds do not fit 32 bits (infinity too) wait nothing either, as an unsigned
    // script number that large reads as 0, so a huge pause returns at once instead of blocking.
    if (!(seconds > 0.0) || !(seconds < 4294967.296)) return 0;
    if (seconds >= MAX_PAUSE_MS / 1000.0) return MAX_PAUSE_MS;
    return static_cast<u32>(seconds * 1000.0);
}

void sleep(double seconds) { _sleep(_pause_ms(seconds)); }

void freeze(double seconds) {
    const u32 ms = _pause_ms(seconds);
    _sleep(ms);
    __last_time += ms;
}

void ltime(int* sec, int* min, int* hour, int* day, int* month, int* year, int* weekday) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    fill(tm, sec, min, hour, day, month, year, weekday);
}

void gtime(int* sec, int* min, int* hour, int* day, int* month, int* year, int* weekday) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    fill(tm, sec, min, hour, day, month, year, weekday);
}

}  // namespace bramo::time
