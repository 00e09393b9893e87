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
    ~File() { (void)Reset(); }

    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept : handle_(other.Release()) {}
    File& operator=(File&& other) noexcept
    {
        if (this != &other) (void)Reset(other.Release());
        return *this;
    }

    FileHandle get() const { return handle_; }
    bool isOpen() const { return handle_ != kNoFile; }
    explicit operator bool() const { return isOpen(); }

    // Gives up ownership without closing; the caller closes the handle.
    FileHandle Release() { return std::exchange(handle_, kNoFile); }

    // Closes the handle held (if any) and takes `handle`.  Gives CloseFile's result
    // for the old handle (success when none was open).
    Status Reset(FileHandle handle = kNoFile)
    {
        FileHandle old = std::exchange(handle_, handle);
        return old != kNoFile ? CloseFile(old) : Status::Ok();
    }

private:
    FileHandle handle_ = kNoFile;
};

}  // namespace tk::os
