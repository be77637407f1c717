/*
 * Keeps one see-through request per SDL window in a map keyed by the window pointer.
 * set_window_shape stores the request and, only when the click-through state changes, sets or
 * removes an empty X input shape through libXext, which is loaded at run time.
 * clickthrough_applied asks the X server for the input shape instead of trusting the map.
 * forget_window_shape drops a window's entry so it does not outlive its window. In builds without
 * the X11 video driver, requests are only recorded.
 */
#include "platform/window_shape.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <unordered_map>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/shape.h>
#endif

namespace bramo::platform {

namespace {

// Windows without a request have no entry. Stored keys are already cut to 24 bits.
std::unordered_map<SDL_Window*, window_shape_t> __shapes;

#if defined(SDL_VIDEO_DRIVER_X11)
// The shape extension, loaded at first use as SDL loads its own X libraries: the engine does
// not link them.
struct xext_t {
    void (*combine_rectangles)(Display*, Window, int, int, int, XRectangle*, int, int, int) = nullptr;
    void (*combine_mask)(Display*, Window, int, int, int, Pixmap, int) = nullptr;
    XRectangle* (*get_rectangles)(Display*, Window, int, int*, int*) = nullptr;
    int (*free)(void*) = nullptr;
    int (*flush)(Display*) = nullptr;
};

// Loaded once per process. Returns null when the library or any of the five symbols is missing, so
// callers need a single check.
const xext_t* xext() {
    static const xext_t x = [] {
        xext_t r;
        void* lib = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
        if (lib == nullptr) return r;
        r.combine_rectangles = reinterpret_cast<decltype(r.combine_rectangles)>(dlsym(lib, "XShapeCombineRectangles"));
        r.combine_mask = reinterpret_cast<decltype(r.combine_mask)>(dlsym(lib, "XShapeCombineMask"));
        r.get_rectangles = reinterpret_cast<decltype(r.get_rectangles)>(dlsym(lib, "XShapeGetRectangles"));
        r.free = reinterpret_cast<decltype(r.free)>(dlsym(lib, "XFree"));
        r.flush = reinterpret_cast<decltype(r.flush)>(dlsym(lib, "XFlush"));
        return r;
    }();
    if (!x.combine_rectangles || !x.combine_mask || !x.get_rectangles || !x.free || !x.flush) return nullptr;
    return &x;
}

// Returns false for a null window or a non-X11 subsystem, leaving both outputs untouched.
bool x11_handles(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return false;
    if (info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}
#endif

// An empty input shape lets every click through; no input mask gives the window its whole
// area back.
void apply_clickthrough(SDL_Window* window, bool on) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* d = nullptr;
    Window w = 0;
    const xext_t* x = xext();
    if (x == nullptr || !x11_handles(window, &d, &w)) return;
    if (on) {
        // Zero rectangles with ShapeSet replace the input region with nothing.
        x->combine_rectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
        // A None mask returns the input region to the default, the whole window.
        x->combine_mask(d, w, ShapeInput, 0, 0, None, ShapeSet);
    }
    // Pushes the request out now rather than waiting for Xlib's next flush.
    x->flush(d);
#else
    (void)window;
    (void)on;
#endif
}

}  // namespace

void set_window_shape(SDL_Window* window, const window_shape_t& shape) {
    if (window == nullptr) return;
    // Read before the map changes, so the comparison below is against the previous request.
    const window_shape_t before = window_shape(window);
    // Click-through needs a key: for example, {key -1, clickthrough true} erases the entry and
    // turns click-through off.
    const bool through = shape.key >= 0 && shape.clickthrough;
    if (shape.key < 0) {
        __shapes.erase(window);
    } else {
        // For example, 0x12FF00FF is stored as 0xFF00FF.
        __shapes[window] = window_shape_t{shape.key & 0xFFFFFF, through};
    }
    // The X server is touched only when click-through changes, so repeating a request sends
    // nothing.
    if (through != before.clickthrough) apply_clickthrough(window, through);
}

window_shape_t window_shape(SDL_Window* window) {
    const auto it = __shapes.find(window);
    return it == __shapes.end() ? window_shape_t{} : it->second;
}

bool clickthrough_applied(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* d = nullptr;
    Window w = 0;
    const xext_t* x = xext();
    if (x == nullptr || !x11_handles(window, &d, &w)) return false;
    // Starts at -1 so that only a reported count of zero counts as an empty input shape.
    int count = -1;
    int ordering = 0;
    XRectangle* rects = x->get_rectangles(d, w, ShapeInput, &count, &ordering);
    if (rects != nullptr) x->free(rects);
    return count == 0;
#else
    (void)window;
    return false;
#endif
}

// Makes no X call, since the native window is on its way out.
void forget_window_shape(SDL_Window* window) { __shapes.erase(window); }

}  // namespace bramo::platform
