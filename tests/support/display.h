#pragma once
// X servers of a test's own. The clipboard, the pointer and the input focus belong to a display,
// and any test on the display that a test run shares may change them: a test that reads back
// what it put there, or that moves them, runs on a private one.
#include <sys/types.h>

#include <string>
#include <vector>

namespace bramo::test {

// An Xvfb server on a display number it picks itself, ended with the object (or with the thread
// that made it, should the test die first). `options` go to the server after the screen's.
class private_display {
public:
    explicit private_display(const std::vector<std::string>& options = {});
    ~private_display();
    private_display(const private_display&) = delete;
    private_display& operator=(const private_display&) = delete;

    // ":N" once the server accepts clients; empty when it did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A private display that this process's own connections use while the object lives: DISPLAY
// names it, and gets its old value back at the end. Made before SDL's video starts.
class own_display {
public:
    explicit own_display(const std::vector<std::string>& options = {});
    ~own_display();
    own_display(const own_display&) = delete;
    own_display& operator=(const own_display&) = delete;

    bool ok() const { return !server_.name().empty(); }

private:
    private_display server_;
    std::string old_;
    bool had_ = false;
};

}  // namespace bramo::test
