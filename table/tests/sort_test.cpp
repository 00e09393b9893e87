// The sorts: in memory (stable, any input order), of a record file through runs and
// pairwise merges, and the merge of two runs; work files never outlive a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ndx_test_util.h"
#include "sort/memory_sort.h"
#include "sort/record_file_sort.h"

namespace {

using tk::sort::RecordLayout;

// Records of 12 bytes: a 4-byte key at offset 2, a sequence number at offset 8.
constexpr size_t kSize = 12;

// Keys occupy bytes 2 to 5 and the sequence number bytes 8 to 11; the bytes between are filler
// that no comparison should look at. The sort tests start from this layout and change only what
// they need.
RecordLayout Layout()
{
    RecordLayout l;
    l.recordSize = kSize;
    l.keyOffset = 2;
    l.keyLength = 4;
    return l;
}

// Record i carries i as its sequence number, so input order can still be read off after a sort.
// Key 258, for example, is stored as 00 00 01 02, which memcmp puts after 00 00 00 FF just as the
// numbers go.
std::vector<uint8_t> Records(const std::vector<uint32_t>& keys)
{
    std::vector<uint8_t> r(keys.size() * kSize, 0xEE);
    for (size_t i = 0; i < keys.size(); ++i) {
        uint8_t* p = r.data() + i * kSize;
        for (int b = 0; b < 4; ++b)
            p[2 + b] = uint8_t(keys[i] >> (24 - 8 * b));  // big-endian: memcmp order
        uint32_t seq = uint32_t(i);
        std::memcpy(p + 8, &seq, 4);
    }
    return r;
}

// Sorted by key, and among equal keys in input order.
void ExpectSortedStable(const std::vector<uint8_t>& r)
{
    // Starting at 1 lets empty and one-record data pass without a comparison.
    for (size_t i = 1; i < r.size() / kSize; ++i) {
        const uint8_t* a = r.data() + (i - 1) * kSize;
        const uint8_t* b = r.data() + i * kSize;
        int c = std::memcmp(a + 2, b + 2, 4);
        // A fatal assertion leaves only this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_LE(c, 0) << i;
        if (c == 0) {
            uint32_t sa, sb;
            std::memcpy(&sa, a + 8, 4);
            std::memcpy(&sb, b + 8, 4);
            // Sequence numbers are unique in the input, so strictly less also rejects a record
            // that was written twice in a row.
            ASSERT_LT(sa, sb) << i;
        }
    }
}

// The fixed seed gives the same keys in each run, so a failure can be repeated. "reversed" counts
// from n down to 1, "few" draws from 0 to 4 to get many ties, and a name that matches no branch
// gives random keys.
std::vector<uint32_t> Keys(const char* pattern, size_t n)
{
    std::vector<uint32_t> k(n);
    std::mt19937 rng(3);
    for (size_t i = 0; i < n; ++i) {
        if (!std::strcmp(pattern, "sorted"))
            k[i] = uint32_t(i);
        else if (!std::strcmp(pattern, "reversed"))
            k[i] = uint32_t(n - i);
        else if (!std::strcmp(pattern, "equal"))
            k[i] = 7;
        else if (!std::strcmp(pattern, "few"))
            k[i] = rng() % 5;
        else
            k[i] = rng();
    }
    return k;
}

// A default-constructed directory_iterator is the end, so the distance is the number of entries
// directly in the directory, subdirectories included.
size_t FilesIn(const std::string& dir)
{
    return size_t(std::distance(std::filesystem::directory_iterator(dir),
                                std::filesystem::directory_iterator()));
}

TEST(MemorySort, SortsAnyInputStably)
{
    for (const char* pattern : {"sorted", "reversed", "equal", "few", "random"}) {
        // With n = 0 the vector is empty and its data() may be null, so the sort must also accept
        // having nothing to point to.
        for (size_t n : {0u, 1u, 2u, 1000u, 50000u}) {
            auto r = Records(Keys(pattern, n));
            ASSERT_TRUE(tk::sort::SortRecordsInMemory(r.data(), n, Layout()).ok());
            ASSERT_NO_FATAL_FAILURE(ExpectSortedStable(r)) << pattern << " " << n;
        }
    }
}

TEST(MemorySort, UsesTheGivenComparison)
{
    RecordLayout l = Layout();
    // Negating memcmp turns the order round, so a sort that ignored the supplied function would
    // leave ascending keys and fail below.
    l.compare = [](const uint8_t* a, const uint8_t* b, size_t n) { return -std::memcmp(a, b, n); };
    auto r = Records(Keys("random", 500));
    ASSERT_TRUE(tk::sort::SortRecordsInMemory(r.data(), 500, l).ok());
    for (size_t i = 1; i < 500; ++i)
        ASSERT_GE(std::memcmp(r.data() + (i - 1) * kSize + 2, r.data() + i * kSize + 2, 4), 0);
}

class FileSort : public ::testing::Test {
protected:
    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // bytes are in the file before the path is returned. Opening truncates, which lets a loop
    // reuse one name.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = dir_.File(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    ndxtest::TempDir dir_;
};

TEST_F(FileSort, ManyRunsMergePairwiseIntoTheOutput)
{
    // Buffers of 4, 64 and 100000 records: one run, many runs (odd counts included).
    for (size_t buffer : {4 * kSize, 64 * kSize + 5, 100000 * kSize}) {
        // The second buffer is 64 * 12 + 5 = 773 bytes, not a whole number of records, so the sort
        // must cope with a remainder.
        for (size_t n : {0u, 1u, 5u, 1000u, 3001u}) {
            auto input = Records(Keys("few", n));
            std::string in = Write("in", input);
            // The same name is used in each round, so from the second round on the sort also has
            // to replace an existing output.
            std::string out = dir_.File("out");
            ASSERT_TRUE(tk::sort::SortRecordFile(in.c_str(), out.c_str(), buffer, Layout()).ok())
                << buffer << " " << n;
            auto sorted = Read(out);
            // The size is compared first because the order check sees only the records that are
            // there and would accept a shortened file.
            ASSERT_EQ(sorted.size(), input.size());
            ASSERT_NO_FATAL_FAILURE(ExpectSortedStable(sorted));
            EXPECT_EQ(FilesIn(dir_.path()), 2u);  // no run or work file left behind
        }
    }
}

TEST_F(FileSort, FailuresLeaveTheOutputAndNoWorkFiles)
{
    // Three known bytes stand in for an earlier result; each failing call below must leave them
    // untouched.
    std::string out = Write("out", {1, 2, 3});
    EXPECT_EQ(
        tk::sort::SortRecordFile(dir_.File("missing").c_str(), out.c_str(), 4096, Layout()).code(),
        -1);
    // 3 * 12 + 1 = 37 bytes, so the last record is incomplete.
    std::string odd = Write("odd", std::vector<uint8_t>(kSize * 3 + 1, 0));
    EXPECT_EQ(tk::sort::SortRecordFile(odd.c_str(), out.c_str(), 4096, Layout()).code(), -1);
    std::string in = Write("in", Records(Keys("random", 10)));
    EXPECT_EQ(tk::sort::SortRecordFile(in.c_str(), out.c_str(), kSize * 3, Layout()).code(),
              -1);  // below four records
    EXPECT_EQ(Read(out), (std::vector<uint8_t>{1, 2, 3}));
    // The three files are "out", "odd" and "in", all written by the test itself.
    EXPECT_EQ(FilesIn(dir_.path()), 3u);
    // A directory that cannot be written: the work files cannot be made.
    if (geteuid() != 0) {
        std::filesystem::create_directory(dir_.File("ro"));
        std::filesystem::permissions(dir_.File("ro"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
        EXPECT_EQ(tk::sort::SortRecordFile(in.c_str(), dir_.File("ro/out").c_str(), 4096, Layout())
                      .code(),
                  -1);
        // Write permission has to come back before entries in the directory can be removed.
        std::filesystem::permissions(dir_.File("ro"), std::filesystem::perms::owner_all);
    }
}

TEST_F(FileSort, MergeOfTwoRunsKeepsTheFirstRunFirstOnEqualKeys)
{
    auto a = Records({1, 3, 3, 9});
    auto b = Records({0, 3, 10});
    // Byte 8 now tells the runs apart: 0 to 3 come from the first, 100 to 102 from the second.
    for (size_t i = 0; i < 3; ++i) b[i * kSize + 8] = uint8_t(100 + i);
    std::string first = Write("a", a), second = Write("b", b), out = dir_.File("m");
    ASSERT_TRUE(
        tk::sort::MergeRunFiles(first.c_str(), second.c_str(), out.c_str(), 4 * kSize, Layout())
            .ok());
    auto m = Read(out);
    ASSERT_EQ(m.size(), 7 * kSize);
    std::vector<uint8_t> seq;
    for (size_t i = 0; i < 7; ++i) seq.push_back(m[i * kSize + 8]);
    // The keys merge as 0, 1, 3, 3, 3, 9, 10. Both 3s of the first run (1 and 2) come before the 3
    // of the second run (101), which is what keeps a sort built from such merges stable.
    EXPECT_EQ(seq, (std::vector<uint8_t>{100, 0, 1, 2, 101, 3, 102}));
    EXPECT_EQ(tk::sort::MergeRunFiles(first.c_str(), dir_.File("none").c_str(), out.c_str(), 4096,
                                      Layout())
                  .code(),
              -1);
    // The failed merge names the same output, and the earlier result of 7 records must survive it.
    EXPECT_EQ(Read(out).size(), 7 * kSize);
}

}  // namespace
