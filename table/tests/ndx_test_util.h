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
#include "temp_dir.h"

namespace ndxtest {

using tktest::TempDir;

// Creates `path` as an index with no keys and returns its open handle.
inline tk::os::FileHandle CreateEmptyIndex(const std::string& path, char type, uint16_t keyLength,
                                           const std::string& expression = "KEY")
{
    tk::os::FileHandle fd = tk::os::OpenIndexFile(path.c_str(), 1, true);
    if (fd == tk::os::kNoFile) return fd;
    tk::ndx::BulkLoader loader(fd, tk::ndx::Header::ForNew(type, keyLength, expression));
    if (loader.Finish() != tk::Status::Ok()) {
        (void)tk::os::CloseFile(fd);
        return tk::os::kNoFile;
    }
    return fd;
}

}  // namespace ndxtest
