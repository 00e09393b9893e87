// Shared helpers of the .NDX engine tests: a fresh temporary directory and an empty
// index file laid out as a new index is.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ndx/ndx_bulk_load.h"
#include "ndx/ndx_tree.h"
#include "os/os.h"

namespace ndxtest {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ndxtestXXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (made) path_ = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Creates `path` as an index with no keys and returns its open handle.
inline tk::os::FileHandle CreateEmptyIndex(const std::string& path, char type, uint16_t keyLength,
                                           const std::string& expression = "KEY")
{
    tk::os::FileHandle fd = tk::os::OpenIndexFile(path.c_str(), 1, true);
    if (fd == tk::os::kNoFile) return fd;
    tk::ndx::BulkLoader loader(fd, tk::ndx::Header::ForNew(type, keyLength, expression));
    if (loader.Finish() != tk::ndx::Status::Ok) {
        tk::os::CloseFile(fd);
        return tk::os::kNoFile;
    }
    return fd;
}

}  // namespace ndxtest
