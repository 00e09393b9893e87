// The bytes the engine writes, pinned: a fixed data set goes through appends, index
// builds (in memory and through work files), appends and rewrites with the indexes
// open, deletes and recalls, and every file that results must hash to the value the
// engine has always produced, in every open mode.  A change in speed work that moves
// a single byte of a table or index shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "table_api/index_engines.h"
#include "temp_dir.h"

namespace {

using idxtest::Txn;

// FNV-1a over the file's bytes; the table header's date of last update (bytes 1 to 3)
// is left out, since it is today's date.
uint64_t FileHash(const std::string& path, bool isTable)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (isTable && i >= 1 && i <= 3) continue;
        h = (h ^ uint8_t(bytes[i])) * 1099511628211ull;
    }
    return h ^ bytes.size();
}

// Row i of the data set: repeated and blank keys, dates across decades and blank
// dates, negative amounts, payees of many lengths.
Txn Row(int i)
{
    static const char* payees[] = {
        "SMITH",  "TAYLOR", "ACME POWER AND LIGHT COMPANY", "!!Opening Balance", "",
        "*VOID*", "grocer"};
    char date[16] = "        ";
    if (i % 17 != 0)
        std::snprintf(date, sizeof date, "%04d%02d%02d", 1950 + (i * 7) % 80, 1 + (i * 5) % 12,
                      1 + (i * 13) % 28);
    char payee[64];
    std::snprintf(payee, sizeof payee, "%s %d", payees[i % 7], (i * 7919) % 997);
    return Txn{(i * 37) % 1500, date, payee, (i % 3 == 0 ? 1 : -1) * (i * 1.25 - 700.0),
               (i % 4) ? " " : "X"};
}

struct IndexFile {
    const char* name;
    const char* key;
};
const IndexFile kIndexes[] = {
    {"DATE.NDX", "DTOS(DATE)+STR(NUM,6,0)"},
    {"PAYEE.NDX", "PAYEE"},
    {"NUMBER.NDX", "STR(NUM,6,0)+DTOS(DATE)"},
    {"CLEAR.NDX", "CLEAR+STR(NUM,6,0)"},
    {"AMT.NDX", "AMT"},
    {"DAY.NDX", "DATE"},
    {"UPPER.NDX", "UPPER(SUBSTR(PAYEE,1,10))+DTOS(DATE)"},
};

struct Expected {
    const char* file;
    uint64_t hash;
};
const Expected kExpected[] = {
    {"CHECKS.DBF", 0x72f33bfe933c3009ull}, {"DATE.NDX", 0x3d6e4fe6a76bde97ull},
    {"PAYEE.NDX", 0x624d4e71e250abb3ull},  {"NUMBER.NDX", 0x2a80ec5eac88d11dull},
    {"CLEAR.NDX", 0x376a80cfbdd728f8ull},  {"AMT.NDX", 0x26f01d2b5ccd9bb1ull},
    {"DAY.NDX", 0x75a926af5493875full},    {"UPPER.NDX", 0xd9f0fc965cc70f4bull},
};

// Builds the files in `dir`, the table opened in `mode`, the rebuild sorting within
// `budget` bytes.
void BuildFiles(const tktest::TempDir& dir, int16_t mode, size_t budget)
{
    const std::string table = dir / "CHECKS.DBF";
    DbfTable* t = tktest::CreateTable(table, idxtest::CheckbookFields());
    ASSERT_NE(t, nullptr);
    int16_t status = 0;
    if (mode != TK_OPEN_SHARED) {
        DbfClose(t);
        t = DbfOpen(table.c_str(), mode, &status);
        ASSERT_NE(t, nullptr) << status;
    }
    for (int i = 0; i < 2500; ++i) ASSERT_NO_FATAL_FAILURE(idxtest::Append(t, Row(i)));

    const size_t old = tk::index::SetRebuildSortBudget(budget);
    for (const IndexFile& index : kIndexes)
        ASSERT_GE(IndexCreate(t, (dir / index.name).c_str(), index.key, TK_INDEX_NDX), 0)
            << index.key;
    tk::index::SetRebuildSortBudget(old);

    for (int i = 2500; i < 3000; ++i) ASSERT_NO_FATAL_FAILURE(idxtest::Append(t, Row(i)));
    for (int32_t r = 7; r <= 3000; r += 11) {
        ASSERT_NO_FATAL_FAILURE(idxtest::Fill(t, Row(r * 3 + 1)));
        ASSERT_EQ(DbfWriteRec(t, r), 0) << r;
    }
    for (int32_t r = 5; r <= 3000; r += 13) ASSERT_EQ(DbfDelete(t, r), 0) << r;
    for (int32_t r = 5; r <= 3000; r += 39) ASSERT_EQ(DbfRecall(t, r), 0) << r;
    ASSERT_GT(DbfAppendMultiple(t, 3), 0);
    ASSERT_EQ(DbfClose(t), 0);
}

void ExpectPinnedBytes(const tktest::TempDir& dir)
{
    for (const Expected& e : kExpected) {
        const uint64_t got = FileHash(dir / e.file, std::string(e.file) == "CHECKS.DBF");
        EXPECT_EQ(got, e.hash) << e.file << ": 0x" << std::hex << got;
    }
}

struct Case {
    int16_t mode;
    size_t budget;
};

class WrittenBytes : public testing::TestWithParam<Case> {};

TEST_P(WrittenBytes, EveryFileIsWhatTheEngineHasAlwaysWritten)
{
    tktest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(BuildFiles(dir, GetParam().mode, GetParam().budget));
    ExpectPinnedBytes(dir);
}

// Shared, exclusive and no-header-lock opens; a budget that holds every key, and one
// that sends every build through work files.
INSTANTIATE_TEST_SUITE_P(ModesAndBudgets, WrittenBytes,
                         testing::Values(Case{TK_OPEN_SHARED, size_t(16) << 20},
                                         Case{TK_OPEN_SHARED, 8192},
                                         Case{TK_OPEN_EXCLUSIVE, size_t(16) << 20},
                                         Case{TK_OPEN_EXCLUSIVE, 8192},
                                         Case{TK_OPEN_NOHDRLOCK, size_t(16) << 20}));

// The table in `mode` with every index open.
DbfTable* OpenWithIndexes(const tktest::TempDir& dir, int16_t mode)
{
    int16_t status = 0;
    DbfTable* t = DbfOpen((dir / "CHECKS.DBF").c_str(), mode, &status);
    EXPECT_NE(t, nullptr) << status;
    if (t == nullptr) return nullptr;
    for (const IndexFile& index : kIndexes)
        EXPECT_GE(IndexOpen(t, (dir / index.name).c_str(), TK_INDEX_NDX), 0) << index.name;
    return t;
}

// What reading through every index gives: the order of each walk, both ways, and
// where a seek of every tenth key lands, after a reindex of the first index.
std::vector<std::vector<int32_t>> Reads(const tktest::TempDir& dir, int16_t mode)
{
    std::vector<std::vector<int32_t>> reads;
    DbfTable* t = OpenWithIndexes(dir, mode);
    if (t == nullptr) return reads;
    EXPECT_EQ(IndexReindex(t, 0), 0);
    for (int16_t s = 0; s < int16_t(std::size(kIndexes)); ++s) {
        EXPECT_EQ(IndexSetCurrent(t, s), 0);
        reads.push_back(idxtest::Walk(t, true));
        reads.push_back(idxtest::Walk(t, false));
    }
    EXPECT_EQ(IndexSetCurrent(t, 1), 0);  // PAYEE
    std::vector<int32_t> seeks;
    for (int i = 0; i < 3000; i += 10) {
        seeks.push_back(DbfSeek(t, Row(i).payee.c_str()));
        seeks.push_back(DbfRecno(t));
    }
    reads.push_back(seeks);
    EXPECT_EQ(DbfClose(t), 0);
    return reads;
}

// The exclusive mode keeps index pages between calls; what it reads must be what the
// shared mode reads from the file, and a reindex must not leave old pages behind.
TEST(WrittenBytesReads, ExclusiveAndSharedReadTheSame)
{
    tktest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(BuildFiles(dir, TK_OPEN_SHARED, size_t(16) << 20));
    const auto exclusive = Reads(dir, TK_OPEN_EXCLUSIVE);
    const auto shared = Reads(dir, TK_OPEN_SHARED);
    ASSERT_EQ(exclusive.size(), 2 * std::size(kIndexes) + 1);
    EXPECT_EQ(exclusive, shared);
    EXPECT_EQ(exclusive[0].size(), 3003u);
}

// Walks in index order that change keys as they go (every fifth record gets a new
// number and date, every seventh is deleted), with seeks between: each step reads
// pages the last change wrote.  What the walk meets and every file afterwards must be
// the same in the exclusive mode as in the shared one.
std::vector<int32_t> WalkAndChange(const tktest::TempDir& dir, int16_t mode)
{
    std::vector<int32_t> met;
    DbfTable* t = OpenWithIndexes(dir, mode);
    if (t == nullptr) return met;
    for (int16_t slot : {int16_t(0), int16_t(2), int16_t(1)}) {
        EXPECT_EQ(IndexSetCurrent(t, slot), 0);
        int steps = 0;
        for (int16_t s = IndexTop(t); s == 0 && steps < 4000; s = IndexSkip(t, 1), ++steps) {
            const int32_t r = DbfRecno(t);
            met.push_back(r);
            if (r % 5 == 0) {
                idxtest::Txn x = Row(r * 7 + slot);
                double num = x.num;
                EXPECT_EQ(FldRefReplaceNum(t, "NUM", &num), 0);
                EXPECT_EQ(FldRefReplace(t, "DATE", x.date.c_str()), 0);
                EXPECT_EQ(DbfWriteRec(t, r), 0) << r;
            }
            if (r % 7 == 0) {
                EXPECT_EQ(DbfDelete(t, r), 0) << r;
            }
            if (steps % 97 == 0) {
                met.push_back(DbfSeek(t, idxtest::Field(t, "PAYEE").c_str()));
                EXPECT_EQ(IndexSetCurrent(t, slot), 0);
                EXPECT_EQ(DbfGo(t, r), r);
            }
        }
        met.push_back(-steps);
    }
    idxtest::Append(t, Row(9999));
    met.push_back(DbfRecno(t));
    EXPECT_EQ(DbfClose(t), 0);
    return met;
}

TEST(WrittenBytesReads, ExclusiveWalksThatChangeKeysMatchSharedOnes)
{
    tktest::TempDir shared, exclusive;
    ASSERT_NO_FATAL_FAILURE(BuildFiles(shared, TK_OPEN_SHARED, size_t(16) << 20));
    ASSERT_NO_FATAL_FAILURE(BuildFiles(exclusive, TK_OPEN_SHARED, size_t(16) << 20));
    const std::vector<int32_t> a = WalkAndChange(shared, TK_OPEN_SHARED);
    const std::vector<int32_t> b = WalkAndChange(exclusive, TK_OPEN_EXCLUSIVE);
    EXPECT_GT(a.size(), 3000u);
    EXPECT_EQ(a, b);
    for (const Expected& e : kExpected) {
        const bool isTable = std::string(e.file) == "CHECKS.DBF";
        EXPECT_EQ(FileHash(shared / e.file, isTable), FileHash(exclusive / e.file, isTable))
            << e.file;
    }
}

}  // namespace
