// An owned file handle: closes the handle it holds when it goes, so that every path
// out of an open, a create or a close releases its files, a throw included.
#pragma once

#include <utility>

#include "os/os.h"

namespace tk::os {

class File {
public:
    File() = default;
    explicit File(FileHandle handle) : handle_(handle) {}
    ~File() { Reset(); }

    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : handle_(other.Release()) {}
    File& operator=(File&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    FileHandle get() const { return handle_; }
    bool isOpen() const { return handle_ != kNoFile; }
    explicit operator bool() const { return isOpen(); }

    // Gives up ownership without closing; the caller closes the handle.
    FileHandle Release() { return std::exchange(handle_, kNoFile); }

    // Closes the handle held (if any) and takes `handle`.  Returns CloseFile's result
    // for the old handle (0 when none was open).
    int Reset(FileHandle handle = kNoFile)
    {
        FileHandle old = std::exchange(handle_, handle);
        return old != kNoFile ? CloseFile(old) : 0;
    }

private:
    FileHandle handle_ = kNoFile;
};

}  // namespace tk::os
