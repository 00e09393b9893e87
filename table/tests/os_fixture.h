// Helpers of the operating-system tests: a fresh temporary directory and a second
// process that takes opens and locks on command.
#pragma once

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "temp_dir.h"

using tktest::TempDir;

// A forked child that runs `body`.  The body may call Ready() to tell the parent it
// has done its part, and WaitForRelease() to hold on until the parent calls Release().
// The child's exit status is body's result.
class Child {
public:
    using Body = std::function<int(Child&)>;

    explicit Child(Body body)
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
        pid_ = fork();
        if (pid_ < 0) std::abort();
        if (pid_ == 0) {
            close(ends[0]);
            socket_ = ends[1];
            _exit(body(*this));
        }
        close(ends[1]);
        socket_ = ends[0];
    }
    ~Child()
    {
        if (!waited_) {
            Release();
            Wait();
        }
        close(socket_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // In the child.
    void Ready() { Send('r'); }
    void WaitForRelease() { Receive(); }

    // In the parent.  WaitReady is false when the child ended without being ready.
    bool WaitReady() { return Receive(); }
    void Release() { Send('g'); }
    int Wait()
    {
        if (waited_) return status_;
        int raw = 0;
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 255;
        return status_;
    }

private:
    // A peer that has ended already is no failure (MSG_NOSIGNAL: no SIGPIPE).
    void Send(char c)
    {
        while (send(socket_, &c, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
    }
    bool Receive()
    {
        char c = 0;
        ssize_t n;
        while ((n = recv(socket_, &c, 1, 0)) < 0 && errno == EINTR) {
        }
        return n == 1;
    }

    pid_t pid_ = -1;
    int socket_ = -1;
    bool waited_ = false;
    int status_ = 0;
};
