// A work file of the sorts and rebuilds: created exclusively under a name no other
// process or thread can be handed, in a directory the caller can write (beside the
// file being built), and removed when the object goes, on every path.
#pragma once

#include <string>

#include "base/status.h"
#include "os/os.h"

namespace tk::sort {

class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;

    // Creates a new empty file in `directory` ("" = the current directory) whose name
    // starts with `prefix`.  Fails (-1, Io) when none can be created.
    Status Create(const std::string& directory, const char* prefix);
    // Closes and removes the file now.
    void Remove();
    // Gives the file the name `target` (replacing a file of that name); afterwards the
    // object no longer removes it.  Fails (-1) with no file (Invalid) or when the
    // rename fails (Io).
    Status RenameTo(const std::string& target);

    os::FileHandle handle() const { return handle_; }
    const std::string& path() const { return path_; }

private:
    os::FileHandle handle_ = os::kNoFile;
    std::string path_;
};

// The directory part of a path ("" when it has none), for placing work files beside it.
std::string DirectoryOf(const std::string& path);

}  // namespace tk::sort
