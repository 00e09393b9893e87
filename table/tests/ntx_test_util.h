// Helpers of the .NTX tests: new empty index files and whole-tree access.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "ntx/ntx_layout.h"
#include "os/os.h"
#include "table_api/index_engines.h"
#include "temp_dir.h"

namespace ntxtest {

using tktest::TempDir;

// A new index file with a header for keyLength-byte keys and an empty root, open
// read/write; kNoFile on failure.
inline tk::os::FileHandle CreateEmptyIndex(const std::string& path, uint16_t keyLength,
                                           const std::string& expression = "KEY")
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return tk::os::kNoFile;
    tk::ntx::Header h = tk::ntx::Header::ForNew(keyLength, 0, false, expression);
    uint8_t block[2 * tk::ntx::kPageSize] = {};
    tk::ntx::EncodeHeader(h,
                          std::span<uint8_t, tk::ntx::kHeaderBytes>(block, tk::ntx::kHeaderBytes));
    tk::ntx::Page root;
    root.InitSlots(h);
    std::memcpy(block + tk::ntx::kPageSize, root.bytes, tk::ntx::kPageSize);
    if (::pwrite(fd, block, sizeof block, 0) != ssize_t(sizeof block)) {
        ::close(fd);
        return tk::os::kNoFile;
    }
    return fd;
}

// The .NTX tree of slot s of a table, for whole-tree checks.
inline tk::ntx::Tree& TreeOf(DbfTable* t, int s)
{
    return static_cast<tk::ntx::NtxEngine&>(*t->indexes[s]->engine).tree();
}

}  // namespace ntxtest
