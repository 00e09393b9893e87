// Tables with a memo field for the memo tests: NAME C(10) and NOTE M(10), of one of the
// three memo kinds, and what the tests read back from their memo files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/coding.h"
#include "table_fixture.h"

namespace tktest {

constexpr int16_t kNote = 1;  // the memo field

struct MemoKindCase {
    const char* name;
    int16_t databaseType;
    int16_t blockSize;  // asked at creation (0: the default)
    const char* extension;
};

inline const MemoKindCase kDb3{"dBASE III", TK_DB_DBASE3, 0, ".dbt"};
inline const MemoKindCase kDb4{"dBASE IV", TK_DB_DBASE4, 512, ".dbt"};
inline const MemoKindCase kFpt{"FoxPro", TK_DB_FOXPRO, 64, ".fpt"};

inline std::vector<FldDef> MemoFields()
{
    return {Field("NAME", 'C', 10), Field("NOTE", 'M', 10)};
}

inline DbfTable* CreateMemoTable(const std::string& path, const MemoKindCase& kind)
{
    std::vector<FldDef> fields = MemoFields();
    int16_t status = 1;
    DbfTable* t = DbfCreateFile(path.c_str(), int16_t(fields.size()), fields.data(), &status,
                                kind.databaseType, kind.blockSize);
    EXPECT_EQ(status, 0) << kind.name;
    return t;
}

// The memo file beside a table path ending in ".dbf".
inline std::string MemoPathOf(const std::string& table, const MemoKindCase& kind)
{
    return table.substr(0, table.size() - 4) + kind.extension;
}

// A text of n bytes that shows where it was cut: "<tag>:" then a repeating alphabet.
inline std::string TextOf(size_t n, char tag = 'a')
{
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) s += i == 0 ? tag : char('A' + (i * 7 + size_t(tag)) % 26);
    return s;
}

inline int16_t Write(DbfTable* t, int32_t n, const std::string& text)
{
    return MemoWrite(t, kNote, n, text.data(), int16_t(text.size()));
}

// The record's memo through MemoRead with a buffer of `size` bytes.
inline std::string Read(DbfTable* t, int32_t n, int16_t size = 32767)
{
    std::string buffer(size_t(size), '\xEE');
    const int16_t got = MemoRead(t, kNote, n, buffer.data(), size);
    if (got < 0) return "[status " + std::to_string(got) + "]";
    EXPECT_EQ(buffer[size_t(got)], '\0');
    return buffer.substr(0, size_t(got));
}

// The block number that record n's memo field holds on disk.
inline uint32_t StoredBlock(DbfTable* t, int32_t n)
{
    std::vector<uint8_t> record(size_t(t->recordLength));
    EXPECT_TRUE(tk::RecordFetch(t, n, record.data()));
    return uint32_t(std::atol(std::string(record.begin() + 11, record.begin() + 21).c_str()));
}

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return tk::coding::GetLe32(b.data() + at);
}
inline uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return tk::coding::GetBe32(b.data() + at);
}

}  // namespace tktest
