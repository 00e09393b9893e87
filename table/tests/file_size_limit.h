// A file-size limit for a scope, the tests' stand-in for a full disk; free of the
// engine's own headers, so that the program's tests use it too.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace tktest {

// A full disk as the process sees it: no file may grow past `bytes` (a write that
// crosses the limit is made up to it, the next one fails), until the object goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes)
    {
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
        struct rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit old_ {};
    void (*signal_)(int) = nullptr;
};

}  // namespace tktest
