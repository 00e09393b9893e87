// Helpers of the .NDX format tests: pages read back by number, 30-byte keys, and a
// fixture holding one empty index file.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ndx_test_util.h"

namespace ndxtest {

using namespace tk::ndx;

// Supplies what the format tests share: raw page reads, ordered keys, and an index file whose
// handle the fixture closes. A failed or short page read is reported through EXPECT, and the
// buffer, zeroed beforehand, is still returned.
inline std::vector<uint8_t> ReadPageBytes(tk::os::FileHandle fd, uint32_t page)
{
    std::vector<uint8_t> b(kPageSize);
    EXPECT_EQ(tk::os::ReadAt(fd, b.data(), kPageSize, uint64_t(page) * kPageSize),
              int64_t(kPageSize));
    return b;
}

// Six zero-padded digits keep byte order equal to numeric order up to 999999.
inline std::string Key30(int i)
{
    char t[16];
    std::snprintf(t, sizeof t, "K%06d", i);
    std::string k(30, ' ');
    std::memcpy(k.data(), t, std::strlen(t));
    return k;
}

inline const uint8_t* U(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

class NdxFile : public ::testing::Test {
protected:
    // Does not close a handle already in fd_; a test that calls this twice closes the first one
    // itself.
    tk::os::FileHandle Make(const std::string& name, char type, uint16_t keyLength)
    {
        fd_ = ndxtest::CreateEmptyIndex(dir_.File(name), type, keyLength);
        return fd_;
    }
    void TearDown() override
    {
        if (fd_ != tk::os::kNoFile) (void)tk::os::CloseFile(fd_);
    }
    ndxtest::TempDir dir_;
    tk::os::FileHandle fd_ = tk::os::kNoFile;
};

}  // namespace ndxtest
