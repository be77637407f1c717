#pragma once
// Sends standard output to /dev/null for a scope, so the engine's log lines stay out of the
// benchmark's report, which comes after.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace bramo::bench {

class quiet {
public:
    quiet() : saved_(dup(1)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~quiet() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    quiet(const quiet&) = delete;
    quiet& operator=(const quiet&) = delete;

private:
    int saved_;
};

}  // namespace bramo::bench
