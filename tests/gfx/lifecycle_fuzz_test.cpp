// Life cycles across windows, surfaces, fonts, chunks and drawing-state records under a fixed-seed
// random sequence of operations a script could call in any order. After every step every record
// must point only at live objects and every live object at live memory; the sanitizers catch the
// rest (a record or a window reading a freed surface, font or chunk).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/memory.h"
#include "core/state.h"
#include "gfx/window_fixture.h"
#include "lua/lua.h"
#include "support/program.h"

using namespace bramo;
using test::logged;

namespace {

// A small generator of our own: the sequence must be the same on every standard library.
class rng_t {
public:
    // The seed is spread by a multiply and then has 1 added, so seed 0 starts from state 1 rather
    // than 0. A zero state would stay zero under the shifts and xors of next(), and every draw
    // would then be 0.
    explicit rng_t(u64 seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Three shift-and-xor steps advance the 64-bit state. The result is bits 16 to 47 of the new
    // state, so it depends only on this integer arithmetic and not on any library generator.
    u32 next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<u32>(s_ >> 16);
    }
    // An n of 0 returns 0 instead of dividing by zero. Otherwise the result is the remainder of
    // next() by n, which lies in 0..n-1.
    u32 below(u32 n) { return n == 0 ? 0 : next() % n; }
    // The bounds are inclusive. For example, range(2, 96) asks below(95) for 0..94 and adds 2,
    // giving 2..96.
    i32 range(i32 lo, i32 hi) { return lo + static_cast<i32>(below(static_cast<u32>(hi - lo + 1))); }
    // Of the 100 values 0..99 that below(100) can return, exactly percent of them are below
    // percent. So chance(30) is true for 30 of them.
    bool chance(u32 percent) { return below(100) < percent; }
    // One draw of below(size) picks the index, so each pick moves the sequence on by exactly one
    // step.
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[below(static_cast<u32>(v.size()))]; }

private:
    // This is the whole generator state; the constructor sets it and only next() changes it.
    u64 s_;
};

// Each value of the test parameter is one seed. The base fixture supplies the window and Lua setup
// that SetUp and TearDown wrap.
class LifeFuzz : public test::WinWithLua, public ::testing::WithParamInterface<u64> {
protected:
    // The errors of a running game leave crash logs in the working folder: one of the test's own.
    void SetUp() override {
        // The folder is changed before the base SetUp runs, so anything written while starting up
        // already lands in the test's own folder.
        std::filesystem::current_path(dir_);
        WinWithLua::SetUp();
    }
    void TearDown() override {
        // Base teardown runs while still inside the temporary folder, so its crash logs land there
        // too. The old path is restored before the folder is removed, so the process is not left
        // inside a deleted folder.
        WinWithLua::TearDown();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    // The check is true only if h belongs to a part of the named chunk. That part must also start
    // where h now points, hold at least the given number of bytes, and end within the chunk. For
    // example, a part at start 100 of size 40 in a 140-byte chunk passes for 40 bytes; the same
    // part in a 139-byte chunk fails.
    static bool live_handle(memory::handle_t h, const std::string& chunk, u64 bytes) {
        const auto it = memory::__chunks.find(chunk);
        if (it == memory::__chunks.end()) return false;
        const memory::chunk_t& c = *it->second;
        // The first part whose handle matches decides the answer. A handle that no part owns, or a
        // chunk name that is not found, gives false.
        for (const memory::part_t& p : c.parts)
            if (p.handle.get() == h)
                return *h == c.data + p.start && p.size >= bytes && static_cast<u64>(p.start) + p.size <= c.size;
        return false;
    }

    // Window screens are not kept in the surface map, so they are looked for in the window map as
    // well.
    static bool live_surface(const gfx::surface_t* s) {
        // The placeholder counts as live even though neither map holds it. broken() first checks
        // that it exists.
        if (s == gfx::__placeholder) return true;
        for (const auto& [n, r] : gfx::__surfaces)
            if (r == s) return true;
        for (const auto& [n, w] : gfx::__windows)
            if (w->screen == s) return true;
        return false;
    }

    // A window counts as live only if it is found, by address, among the values of the window map.
    static bool live_window(const gfx::window_t* w) {
        for (const auto& [n, r] : gfx::__windows)
            if (r == w) return true;
        return false;
    }

    // A font counts as live only if it is found, by address, among the values of the font map.
    static bool live_font(const gfx::font_t* f) {
        for (const auto& [n, r] : gfx::__fonts)
            if (r == f) return true;
        return false;
    }

    // The chunk map owns its chunks through smart pointers, so the raw pointer a record holds is
    // compared with get().
    static bool live_chunk(const memory::chunk_t* c) {
        for (const auto& [n, r] : memory::__chunks)
            if (r.get() == c) return true;
        return false;
    }

    // Every invariant of the object graph; the first broken one, or "".
    static std::string broken() {
        std::ostringstream why;
        // This test comes first because live_surface() accepts the placeholder without looking it
        // up.
        if (gfx::__placeholder == nullptr) return "no placeholder";
        for (u8 i = 0; i < state::STATES; ++i) {
            const state::state_t& s = state::__states[i];
            const std::string r = "record " + std::to_string(i) + ": ";
            if (s.window != nullptr && !live_window(s.window)) return r + "window is dead";
            if (s.target != nullptr && !live_surface(s.target)) return r + "target is dead";
            if (s.spritesheet != nullptr && !live_surface(s.spritesheet)) return r + "spritesheet is dead";
            if (s.font != nullptr && !live_font(s.font)) return r + "font is dead";
            if (s.chunk != nullptr && !live_chunk(s.chunk)) return r + "chunk is dead";
            // The clip box is checked only when a record has a target and the box is non-empty. An
            // inverted box, with x0 > x1 or y0 > y1, draws nothing, so its corners may lie
            // anywhere.
            if (s.target != nullptr && s.clip_x0 <= s.clip_x1 && s.clip_y0 <= s.clip_y1) {
                // The far corner is inclusive, so on a 64x32 target the largest valid box is
                // 0,0..63,31. A clip_x1 of 64 breaks the rule.
                if (s.clip_x0 < 0 || s.clip_y0 < 0 || static_cast<i64>(s.clip_x1) >= s.target->w ||
                    static_cast<i64>(s.clip_y1) >= s.target->h) {
                    why << r << "clip " << s.clip_x0 << "," << s.clip_y0 << ".." << s.clip_x1 << "," << s.clip_y1
                        << " outside " << s.target->w << "x" << s.target->h;
                    return why.str();
                }
            }
        }
        // Beyond the per-record checks, the current record must also have a chunk.
        if (__state == nullptr || __state->chunk == nullptr) return "no current chunk";
        for (const auto& [n, w] : gfx::__windows) {
            // A window's own name must match the key it is stored under; otherwise lookup by name
            // and the window's idea of itself disagree.
            if (w->name != n) return "window '" + n + "' registered under another name";
            if (w->screen == nullptr) return "window '" + n + "' has no screen";
            // Width is widened to u64 before multiplying, so the product does not wrap. For
            // example, 70000 x 70000 is 4,900,000,000, which is past the 32-bit limit of
            // 4,294,967,295.
            if (!live_handle(w->screen->pixels, w->screen->chunk, static_cast<u64>(w->screen->w) * w->screen->h))
                return "window '" + n + "' screen memory is dead";
            // A window may show an overlay only if that overlay is still a registered surface and
            // has prot set.
            if (w->overlay != nullptr) {
                bool registered = false;
                for (const auto& [sn, s] : gfx::__surfaces) registered |= s == w->overlay;
                if (!registered) return "window '" + n + "' shows a dead overlay";
                if (!w->overlay->prot) return "window '" + n + "' shows an unprotected overlay";
            }
            // A screen belongs to its window alone; if it were also in the surface map, deleting
            // it by surface name would free a live screen.
            for (const auto& [sn, s] : gfx::__surfaces)
                if (s == w->screen) return "window '" + n + "' screen is registered as a surface";
        }
        for (const auto& [n, s] : gfx::__surfaces) {
            if (!live_handle(s->pixels, s->chunk, static_cast<u64>(s->w) * s->h))
                return "surface '" + n + "' memory is dead";
        }
        for (const auto& [n, f] : gfx::__fonts) {
            // Fonts of size 0 own no memory, so only fonts with a nonzero size have their handle
            // checked.
            if (f->size != 0 && !live_handle(f->data, f->chunk, f->size)) return "font '" + n + "' memory is dead";
        }
        // The default font must always exist and still be in the font map, even after the script
        // deletes fonts.
        if (gfx::__default_font == nullptr || !live_font(gfx::__default_font)) return "no default font";
        return "";
    }

private:
    // Both defaults run when the fixture is built, before SetUp, so old_ holds the folder in use
    // before the test changes it.
    const std::filesystem::path old_ = std::filesystem::current_path();
    const std::filesystem::path dir_ = test::make_temp_dir("life_fuzz");
};

// Only three window names are used, so new windows keep hitting existing ones and replacing them.
const std::vector<std::string> kWins = {"a", "b", "c"};
// Surface names include a window screen's name: its request name is shared with the screen.
const std::vector<std::string> kSrfs = {"s1", "s2", "s3", "a_screen", "1", ""};
// "1" is used both here and as a surface name, and "default" competes with the default font.
const std::vector<std::string> kFnts = {"f1", "f2", "default", "1"};
// The empty name tests how chunk calls handle a name of zero length.
const std::vector<std::string> kChks = {"_bramo_", "k1", "k2", ""};
// The last mode in each list is not a real mode, which tests how invalid mode words are handled.
const std::vector<std::string> kWinmodes = {"resize", "fullscreen", "borderless", "fixed", "nonsense"};
const std::vector<std::string> kScrmodes = {"stretch", "intscale", "scale", "fixed", "resize", "nonsense"};

// Two sides: mostly small, sometimes 0 or 1, past the largest screen side, or with a product
// past 32 bits (a real but merely large surface would only cost time and memory).
void sides(rng_t& r, u32* w, u32* h) {
    *w = static_cast<u32>(r.range(2, 96));
    *h = static_cast<u32>(r.range(2, 96));
    // Cases 4 to 9 are six of the ten outcomes, so most pairs keep their random sides of 2 to 96.
    switch (r.below(10)) {
        case 0: *w = 0; break;
        case 1: *h = 1; break;
        // A width of 16385 goes with a height of 0 to 3, so the area stays small while the width
        // alone is out of range.
        case 2: *w = 16385; *h = r.below(4); break;
        // 70000 x 70000 is 4,900,000,000, which is past 32 bits, while each side on its own fits.
        case 3: *w = *h = 70000; break;
        default: break;
    }
}

double scale(rng_t& r) {
    // Besides normal factors, the list offers zero, a negative value and NaN. NaN prints as "nan"
    // in the step description.
    const std::vector<double> v = {1.0, 2.0, 0.5, 0.0, -1.0, 3.0, std::nan("")};
    return r.pick(v);
}

// In 70 of 100 draws the address is -1; otherwise it is a number from 0 to 20000.
i32 addr(rng_t& r) { return r.chance(70) ? -1 : r.range(0, 20000); }

// In 5 of 100 draws the value is any raw 32-bit pattern, which may be far out of range either way;
// otherwise it lies from -40 to 140.
i32 coord(rng_t& r) { return r.chance(5) ? static_cast<i32>(r.next()) : r.range(-40, 140); }

// Pushes one window event for a random live window; the input step handles it now or later.
void push_event(rng_t& r, SDL_WindowEventID what) {
    if (gfx::__windows.empty()) return;
    // The map's window pointers are copied into a vector because pick() takes only a vector.
    std::vector<gfx::window_t*> live;
    for (const auto& [n, w] : gfx::__windows) live.push_back(w);
    gfx::window_t* w = r.pick(live);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(w->sdl_window);
    // In 10 of 100 draws each value is from -5 to 0, giving a window size that is zero or
    // negative; otherwise it is from 1 to 700.
    e.window.data1 = r.chance(10) ? r.range(-5, 0) : r.range(1, 700);
    e.window.data2 = r.chance(10) ? r.range(-5, 0) : r.range(1, 700);
    SDL_PushEvent(&e);
}

// One random operation; its description.
std::string step(rng_t& r) {
    std::ostringstream d;
    // Ops 0 to 43 are possible. Cases listed twice are twice as likely, and 39 and 43, which no
    // case names, fall to default.
    const u32 op = r.below(44);
    switch (op) {
        case 0:
        case 1: {
            const std::string n = r.pick(kWins);
            u32 w = 0, h = 0;
            sides(r, &w, &h);
            const double sc = scale(r);
            const std::string wm = r.pick(kWinmodes), sm = r.pick(kScrmodes);
            const i32 a = addr(r);
            // The step description is built before the call, so a call that crashes or fails still
            // has its arguments named in the trail.
            const bool keep = r.chance(30);
            d << "newwin " << n << " " << w << "x" << h << " *" << sc << " " << wm << " " << sm << " @" << a
              << (keep ? " keep" : "");
            gfx::newwin(n, w, h, sc, wm, sm, a, keep);
            break;
        }
        case 2: {
            const std::string n = r.pick(kWins);
            d << "delwin " << n;
            gfx::delwin(n);
            break;
        }
        case 3:
        case 4: {
            const std::string n = r.pick(kWins);
            d << "window " << n;
            gfx::window(n);
            break;
        }
        case 5: {
            u32 w = 0, h = 0;
            sides(r, &w, &h);
            d << "scrsize " << w << "x" << h;
            gfx::scrsize(w, h);
            break;
        }
        case 6: {
            const std::string m = r.pick(kScrmodes);
            const double sx = scale(r), sy = scale(r);
            d << "scrmode " << m << " " << sx << " " << sy;
            gfx::scrmode(m, sx, sy);
            break;
        }
        case 7: {
            const std::string m = r.pick(kWinmodes);
            d << "winmode " << m;
            gfx::winmode(m);
            break;
        }
        case 8: {
            const std::string s = r.pick(kSrfs);
            d << "winoverlay '" << s << "'";
            gfx::winoverlay(s, static_cast<u8>(r.below(256)));
            break;
        }
        case 9: {
            d << "wintitle";
            // The title is either empty or 300 characters long, testing both ends of title length.
            gfx::wintitle(r.chance(50) ? "" : std::string(300, 'T'));
            break;
        }
        case 10: {
            d << "push close";
            push_event(r, SDL_WINDOWEVENT_CLOSE);
            break;
        }
        case 11: {
            d << "push resize";
            push_event(r, SDL_WINDOWEVENT_RESIZED);
            break;
        }
        case 12:
        case 13: {
            d << "update_input";
            input::update_input();
            break;
        }
        case 14:
        case 15: {
            const std::string n = r.pick(kSrfs);
            u32 w = 0, h = 0;
            sides(r, &w, &h);
            const i32 a = addr(r);
            d << "newsrf " << n << " " << w << "x" << h << " @" << a;
            // In 20 of 100 draws the overload without a name is called. The description still
            // shows a name, but it is not passed.
            if (r.chance(20)) {
                gfx::newsrf(w, h, a);
            } else {
                gfx::newsrf(w, h, n, a);
            }
            break;
        }
        case 16: {
            const std::string n = r.pick(kSrfs);
            d << "delsrf " << n;
            gfx::delsrf(n);
            break;
        }
        case 17: {
            if (r.chance(30)) {
                d << "target()";
                gfx::target();
            } else {
                const std::string n = r.pick(kSrfs);
                d << "target " << n;
                gfx::target(n);
            }
            break;
        }
        case 18: {
            if (r.chance(20)) {
                d << "clip()";
                gfx::clip();
            } else {
                const i32 x = coord(r), y = coord(r), w = coord(r), h = coord(r);
                const bool cam = r.chance(50);
                d << "clip " << x << " " << y << " " << w << " " << h << (cam ? " cam" : "");
                gfx::clip(x, y, w, h, cam);
            }
            break;
        }
        case 19: {
            const i32 x = coord(r), y = coord(r);
            d << "camera " << x << " " << y;
            gfx::camera(x, y);
            break;
        }
        case 20:
        case 21: {
            const i32 x0 = coord(r), y0 = coord(r), x1 = coord(r), y1 = coord(r);
            d << "rectfill " << x0 << " " << y0 << " " << x1 << " " << y1;
            gfx::rectfill(x0, y0, x1, y1, static_cast<u16>(r.below(65536)));
            break;
        }
        case 22: {
            if (r.chance(30)) {
                const std::string n = r.pick(kSrfs);
                d << "spritesheet " << n;
                gfx::spritesheet(n);
            } else {
                const u32 n = r.below(20);
                const i32 x = coord(r), y = coord(r);
                const double w = r.below(4) + 0.5, h = r.below(4) + 0.5;
                d << "spr " << n << " " << x << " " << y << " " << w << " " << h;
                gfx::spr(n, x, y, w, h, r.chance(50), r.chance(50));
            }
            break;
        }
        case 23: {
            const i32 x = coord(r), y = coord(r);
            d << "print " << x << " " << y;
            gfx::print(std::string_view("Hello, world! 0123"), x, y, static_cast<u16>(r.below(256)));
            break;
        }
        case 24: {
            const std::string n = r.pick(kFnts);
            std::string spec(gfx::_default_font_spec());
            // A damaged spec is cut to a length from 0 to one less than its size, so it ends
            // partway through.
            if (r.chance(20)) spec.resize(r.below(static_cast<u32>(spec.size())));  // damaged
            const i32 a = addr(r);
            d << "newfnt " << n << " len " << spec.size() << " @" << a;
            gfx::newfnt(spec, n, a);
            break;
        }
        case 25: {
            const std::string n = r.pick(kFnts);
            d << "delfnt " << n;
            gfx::delfnt(n);
            break;
        }
        case 26: {
            if (r.chance(30)) {
                d << "font()";
                gfx::font();
            } else {
                const std::string n = r.pick(kFnts);
                d << "font " << n;
                gfx::font(n);
            }
            break;
        }
        case 27: {
            const std::string n = r.pick(kChks);
            // Size 0 is drawn in 20 of 100 cases; otherwise the size is 0 to 69999.
            const u32 size = r.chance(20) ? 0 : r.below(70000);
            d << "newchk " << n << " " << size;
            memory::newchk(size, n);
            break;
        }
        case 28: {
            const std::string n = r.pick(kChks);
            d << "chunk " << n;
            memory::chunk(n);
            break;
        }
        case 29: {
            // New sizes reach 199999, far past what newchk creates, so the current chunk both
            // grows and shrinks.
            const u32 size = r.chance(20) ? 0 : r.below(200000);
            d << "modchk " << size;
            memory::modchk(size);
            break;
        }
        case 30: {
            const std::string n = r.pick(kChks);
            d << "delchk " << n;
            memory::delchk(n);
            break;
        }
        case 31: {
            // The index runs from 0 to 8, whatever the number of records.
            const u32 what = r.below(3);
            const u8 i = static_cast<u8>(r.below(9));
            if (what == 0) {
                d << "newstate";
                state::newstate();
            } else if (what == 1) {
                d << "state " << int(i);
                state::state(i);
            } else {
                d << "delstate " << int(i);
                state::delstate(i);
            }
            break;
        }
        case 32: {
            d << "flip_all";
            gfx::flip_all();
            break;
        }
        case 33: {
            if (r.chance(50)) {
                d << "reset_gfx";
                gfx::reset_gfx();
            } else {
                d << "engine reset";
                // Half of these steps reset only graphics, and half reset the whole engine through
                // bramo::reset().
                bramo::reset();
            }
            break;
        }
        case 34: {
            const bool on = r.chance(50);
            d << "wintop " << on;
            gfx::wintop(on);
            break;
        }
        case 35: {
            // Negative widths and heights down to -2 are allowed, as well as positions above and
            // left of the origin.
            const i32 x = r.range(-50, 500), y = r.range(-50, 500), w = r.range(-2, 600), h = r.range(-2, 600);
            d << "winlay " << x << " " << y << " " << w << " " << h;
            gfx::winlay(x, y, w, h);
            break;
        }
        case 36: {
            // The script side: winspec words and a close handler that changes the world it runs in.
            static const std::vector<std::string> code = {
                "winspec('screen', 8, 8)",
                "winspec('screen', 0, 5)",
                "winspec('overlay', 's1')",
                "winspec('overlay', 's2', 3)",
                "winspec('overlay', '')",
                "winspec('smode', 'resize')",
                "winspec('wmode', 'fullscreen')",
                "winspec('title', 'x')",
                "winspec('on_close', function(n) delwin('a') delwin('b') end)",
                "winspec('on_close', function(n) newwin(n, 10, 10) end)",
                "winspec('on_close', function(n) delsrf('s1') newsrf(4, 4, 's1') winspec('overlay', 's1') end)",
                "winspec('on_close', 0)",
                "winspec('on_close', function(n) winspec('top', true) winspec('screen', 3, 200) flip() end)",
                "winspec('on_close', function(n) error('boom') end)",
                "winspec('lay', 10, 10, 300, 200)",
                "winspec('top', false)",
                "function _shutdown() delwin('a') newsrf(4, 4, 's2') winspec('overlay', 's2') font('f1') end resume()",
                "local w, h = winspec('screen') assert(w >= 0 and h >= 0)",
            };
            // Each snippet runs as a separate chunk of Lua. The on_close handlers it installs run
            // later, when a queued close event is handled by update_input.
            const std::string& c = r.pick(code);
            d << "lua " << c;
            lua::do_lua(c);
            break;
        }
        case 37: {
            // The address runs up to 69999 and the length up to 4999, so writes may run past the
            // end of a small current chunk.
            const u32 a = r.below(70000);
            d << "memset " << a;
            memory::memset(a, r.below(5000), static_cast<u8>(r.below(256)));
            break;
        }
        case 38: {
            d << "flip";
            gfx::flip();
            break;
        }
        case 40: {
            // A window presented through a shader (the renderer path is not used for it).
            const std::string n = r.pick(kWins);
            d << "newwin shader " << n;
            u32 w = 0, h = 0;
            sides(r, &w, &h);
            gfx::newwin(n, w, h, scale(r), r.pick(kWinmodes), r.pick(kScrmodes), "void main() {}", addr(r),
                        r.chance(30));
            break;
        }
        case 41: {
            const std::string n = r.pick(kSrfs);
            // Either text form may be cut short in 20 of 100 draws, giving a description that
            // stops partway through.
            std::string data = r.chance(50) ? "h3:012345678" : "2:0a0b0c0d";
            if (r.chance(20)) data.resize(r.below(static_cast<u32>(data.size())));
            d << "newsrf text " << n << " '" << data << "'";
            gfx::newsrf(data, n, addr(r));
            break;
        }
        case 42: {
            // Each value 0 to 3 picks one drawing call: cls, sspr, bprint or pget. These draw on
            // whatever target and spritesheet are current at the time.
            const u32 what = r.below(4);
            d << "draw " << what;
            if (what == 0) gfx::cls(static_cast<u8>(r.below(256)));
            if (what == 1) gfx::sspr(coord(r), coord(r), coord(r), coord(r), coord(r), coord(r), coord(r), coord(r));
            if (what == 2) gfx::bprint(std::string_view("a few words to wrap"), coord(r), coord(r), coord(r));
            if (what == 3) gfx::pget(coord(r), coord(r));
            break;
        }
        // Ops 39 and 43 land here, flipping one window that is picked by name and may not exist.
        default: {
            const std::string n = r.pick(kWins);
            d << "flip " << n;
            gfx::flip(n);
            break;
        }
    }
    return d.str();
}

// One test per seed, which ctest runs side by side. A longer hunt by hand: BRAMO_FUZZ_SEEDS=k
// makes the seeds k to k + 49, BRAMO_FUZZ_TRACE=1 prints each step.
std::vector<u64> seeds() {
    // Seeds 1, 2 and 3 are the default. The environment variable replaces them instead of adding
    // more.
    std::vector<u64> v = {1, 2, 3};
    if (const char* e = std::getenv("BRAMO_FUZZ_SEEDS")) {
        v.clear();
        // strtoull reads the number once; a value with no digits gives 0, so the seeds become 0 to
        // 49.
        for (u64 k = std::strtoull(e, nullptr, 10), n = k + 50; k < n; ++k) v.push_back(k);
    }
    return v;
}

}  // namespace

TEST_P(LifeFuzz, RandomSequencesKeepEveryRecordOnLiveObjects) {
    const u64 seed = GetParam();
    const bool trace = std::getenv("BRAMO_FUZZ_TRACE") != nullptr;
    // The largest numbers of windows and surfaces seen during the run are kept, to show at the end
    // that the run reached many of them.
    std::size_t most_windows = 0, most_surfaces = 0;
    rng_t r(seed);
    // Only the last 25 step descriptions are kept, which is enough to rebuild the failing sequence
    // without printing all 400.
    std::deque<std::string> trail;
    for (int i = 0; i < 400; ++i) {
        std::string what;
        // Every step runs inside logged(), and only its description is taken out.
        logged([&] { what = step(r); });
        if (trace) std::fprintf(stderr, "%llu %d %s\n", static_cast<unsigned long long>(seed), i, what.c_str());
        most_windows = std::max(most_windows, gfx::__windows.size());
        most_surfaces = std::max(most_surfaces, gfx::__surfaces.size());
        trail.push_back(what);
        // The oldest description is dropped once more than 25 are held.
        if (trail.size() > 25) trail.pop_front();
        const std::string bad = broken();
        if (!bad.empty()) {
            std::string t;
            for (const auto& s : trail) t += "\n  " + s;
            // FAIL() ends the test at the first broken invariant. Its message gives the seed and
            // step, so the failing run can be repeated exactly.
            FAIL() << "seed " << seed << " step " << i << ": " << bad << "\nlast steps:" << t;
        }
    }
    // The run ends as a game's run does, from whatever the sequence left.
    logged([] {
        input::update_input();
        bramo::reset();
    });
    // These run outside logged(), after the final reset, so the next seed starts with Lua marked
    // as not running and with clean input.
    lua::__running = false;
    input::reset_input();
    // The sequence did reach the states it is meant to stress.
    EXPECT_GE(most_windows, 2u);
    // At least two windows and three surfaces must have been alive together at some point, or the
    // seed did not stress overlapping objects.
    EXPECT_GE(most_surfaces, 3u);
}

// Each instance is named after its seed number, so a failing seed can be picked out and run on its
// own.
INSTANTIATE_TEST_SUITE_P(Seeds, LifeFuzz, ::testing::ValuesIn(seeds()),
                         [](const ::testing::TestParamInfo<u64>& i) { return std::to_string(i.param); });
