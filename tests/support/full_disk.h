#pragma once
// A disk that fills up at a given file size, without root: while a full_disk lives, no file of the
// process can grow past `bytes` (RLIMIT_FSIZE), and a write that would is refused with EFBIG
// ("File too large") instead of killing the process with SIGXFSZ. The old limit and signal action
// come back when it goes.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace bramo::test {

class full_disk {
public:
    explicit full_disk(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &old_action_);
        getrlimit(RLIMIT_FSIZE, &old_limit_);
        struct rlimit lim = old_limit_;
        lim.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lim) == 0;
        EXPECT_TRUE(ok_) << "could not lower the file size limit";
    }
    ~full_disk() { lift(); }
    // Space comes back before the guard goes.
    void lift() {
        if (!ok_) return;
        setrlimit(RLIMIT_FSIZE, &old_limit_);
        sigaction(SIGXFSZ, &old_action_, nullptr);
        ok_ = false;
    }
    full_disk(const full_disk&) = delete;
    full_disk& operator=(const full_disk&) = delete;

private:
    struct sigaction old_action_ {};
    struct rlimit old_limit_ {};
    bool ok_ = false;
};

}  // namespace bramo::test
