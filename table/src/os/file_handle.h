// An owned file descriptor: closed when its owner goes, moved but never copied, so
// every path out of a function that opened a file closes it exactly once.
#pragma once

#include <utility>

#include "os/os.h"

namespace tk::os {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(FileHandle fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    FileHandle get() const { return fd_; }
    bool valid() const { return fd_ != kNoFile; }
    // Gives up ownership without closing.
    FileHandle Release() { return std::exchange(fd_, kNoFile); }
    // Closes the descriptor held (if any) and takes `fd`; the result of the close.
    int Reset(FileHandle fd = kNoFile)
    {
        const FileHandle old = std::exchange(fd_, fd);
        return old != kNoFile ? CloseFile(old) : 0;
    }

private:
    FileHandle fd_ = kNoFile;
};

}  // namespace tk::os
