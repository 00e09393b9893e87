// The sorted copy: key order of every field type, descending keys, deletion flags,
// the scope from the current record, the refusals, Python's sort of dbfread's values as
// the oracle, and the work files (beside the destination, few open at a time).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "dbf/temp_names.h"
#include "failing_new.h"
#include "io_fault.h"
#include "ops/table_sort.h"
#include "ops_fixture.h"

namespace {

using opstest::Field;
using opstest::Row;
using opstest::TempDir;
using Lines = std::vector<std::string>;

enum { kId, kName, kAmt, kDay, kFlag };

std::vector<FldDef> Fields()
{
    return {Field("ID", 'N', 3), Field("NAME", 'C', 5), Field("AMT", 'N', 7, 2),
            Field("DAY", 'D', 8), Field("FLAG", 'L', 1)};
}

// ID is the physical record number, so that an order can be read as a list of them.
const std::vector<Row> kRows = {
    {{"  1", "B", "  -5.00", "20240301", "T"}},
    {{"  2", "A", "  12.00", "        ", "F"}},
    {{"  3", "C", "  -7.00", "19991231", "T"}, true},
    {{"  4", "A", "       ", "20240301", "F"}},
    {{"  5", "b", "   0.00", "20000229", "T"}},
    {{"  6", "B", "  -0.50", "        ", "F"}, true},
};

class Sort : public ::testing::Test {
protected:
    void SetUp() override
    {
        DbfTable* t = opstest::MakeTable(path_, Fields(), kRows);
        ASSERT_NE(t, nullptr);
        DbfClose(t);
        Open();
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
    }
    void Open(int16_t mode = TK_OPEN_EXCLUSIVE)
    {
        int16_t status = 1;
        table_ = DbfOpen(path_.c_str(), mode, &status);
        ASSERT_NE(table_, nullptr) << status;
    }
    // The IDs of the sorted copy in its order, deleted ones marked with '*'.
    std::string Order(const std::string& out)
    {
        std::string ids;
        for (const std::string& line : opstest::RecordsOf(out)) {
            if (!ids.empty()) ids += ",";
            ids += line.substr(2, 3).substr(line.substr(2, 3).find_first_not_of(' '));
            if (line[0] == '*') ids += "*";
        }
        return ids;
    }
    TempDir dir_;
    std::string path_ = dir_ / "T.DBF";
    DbfTable* table_ = nullptr;
};

struct SortCase {
    std::vector<int16_t> keys;
    std::vector<int16_t> descending;  // empty: a null array
    const char* order;
};

TEST_F(Sort, OrdersByEveryKindOfKey)
{
    const SortCase cases[] = {
        {{kAmt}, {}, "4,3*,1,6*,5,2"},            // blank first, then by value: -7 before -5
        {{kAmt}, {1}, "2,5,6*,1,3*,4"},           // descending: blank last
        {{kName}, {}, "2,4,1,6*,3*,5"},           // bytes; equal keys in physical order
        {{kName}, {1}, "5,3*,1,6*,2,4"},          // descending: C before B before A
        {{kDay}, {}, "2,6*,3*,5,1,4"},            // a blank date before every date
        {{kDay, kAmt}, {0, 1}, "2,6*,3*,5,1,4"},  // ties of the first key by the second
        {{kName, kDay}, {1, 1}, "5,3*,1,6*,4,2"},
        {{kAmt}, {2}, "4,3*,1,6*,5,2"},  // only 1 makes a key descending
        {{}, {}, "1,2,3*,4,5,6*"},       // no key: physical order
    };
    for (const SortCase& c : cases) {
        const std::string out = dir_ / "out.dbf";
        EXPECT_EQ(DbfSort(table_, out.c_str(), c.keys.data(), int16_t(c.keys.size()),
                          c.descending.empty() ? nullptr : c.descending.data()),
                  0);
        EXPECT_EQ(Order(out), c.order) << c.keys.size() << " keys, first " << c.keys[0];
    }
}

TEST_F(Sort, HidesDeletedRecordsOnlyUnderSetDeleted)
{
    const int16_t key[] = {kAmt};
    tktest::DeletedGuard hidden(1);
    ASSERT_EQ(DbfTop(table_), 0);
    EXPECT_EQ(DbfSort(table_, (dir_ / "out.dbf").c_str(), key, 1, nullptr), 0);
    EXPECT_EQ(Order(dir_ / "out.dbf"), "4,1,5,2");
}

TEST_F(Sort, StartsFromTheCurrentRecordAsStored)
{
    const int16_t key[] = {kAmt};
    ASSERT_EQ(DbfGo(table_, 4), 4);
    tktest::PutField(table_, kId, "999");  // an edit not written
    EXPECT_EQ(DbfSort(table_, (dir_ / "out.dbf").c_str(), key, 1, nullptr), 0);
    EXPECT_EQ(Order(dir_ / "out.dbf"), "4,6*,5");
    EXPECT_EQ(DbfRecno(table_), 4) << "the cursor stays";
    // Past the end the buffer holds no record: nothing to sort.
    ASSERT_EQ(DbfGo(table_, 6), 6);
    ASSERT_EQ(DbfSkip(table_, 1), TK_SKIP_BOTTOM);
    EXPECT_EQ(DbfSort(table_, (dir_ / "none.dbf").c_str(), key, 1, nullptr), 0);
    EXPECT_EQ(Order(dir_ / "none.dbf"), "");
}

TEST_F(Sort, RefusesBadKeysAndSharedTables)
{
    const std::string out = dir_ / "out.dbf";
    const int16_t logical[] = {kFlag}, beyond[] = {5}, negative[] = {-1};
    EXPECT_EQ(DbfSort(table_, out.c_str(), logical, 1, nullptr), TK_ERR_NO_FIELD);
    EXPECT_EQ(DbfSort(table_, out.c_str(), beyond, 1, nullptr), TK_ERR_NO_FIELD);
    EXPECT_EQ(DbfSort(table_, out.c_str(), negative, 1, nullptr), TK_ERR_NO_FIELD);
    EXPECT_EQ(DbfSort(table_, out.c_str(), nullptr, 1, nullptr), TK_ERR_NO_FIELD);
    // Eleven keys: the first ten count, and the table has only five fields of which
    // the fifth is logical.
    const int16_t eleven[] = {kAmt, kName, kId, kDay, kAmt, kAmt, kAmt, kAmt, kAmt, kAmt, 99};
    EXPECT_EQ(DbfSort(table_, out.c_str(), eleven, 4, nullptr), 0);
    EXPECT_EQ(DbfSort(table_, out.c_str(), eleven, 11, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(out + "x"));
    EXPECT_EQ(DbfSort(table_, (dir_ / "no/such/out.dbf").c_str(), eleven, 1, nullptr), TK_ERR_SORT);
    DbfClose(table_);
    Open(TK_OPEN_SHARED);
    EXPECT_EQ(DbfSort(table_, out.c_str(), eleven, 1, nullptr), TK_ERR_NOT_EXCLUSIVE);
    EXPECT_EQ(DbfSort(nullptr, out.c_str(), eleven, 1, nullptr), TK_ERR_FAILED);
}

TEST_F(Sort, KeepsTheIndexSlotsAndTouchesNoIndex)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
    const std::vector<uint8_t> keys = tktest::ReadBytes(dir_ / "BYNAME.NDX");
    const int16_t key[] = {kAmt};
    ASSERT_EQ(DbfGo(table_, 1), 1);
    EXPECT_EQ(DbfSort(table_, (dir_ / "out.dbf").c_str(), key, 1, nullptr), 0);
    EXPECT_EQ(Order(dir_ / "out.dbf"), "4,3*,1,6*,5,2") << "physical, not index order";
    EXPECT_EQ(IndexGetCurrent(table_), 0);
    EXPECT_EQ(tktest::ReadBytes(dir_ / "BYNAME.NDX"), keys);
    EXPECT_EQ(DbfSort(table_, (dir_ / "out.dbf").c_str(), nullptr, 1, nullptr), TK_ERR_NO_FIELD);
    EXPECT_EQ(IndexGetCurrent(table_), 0);
}

TEST_F(Sort, RunningOutOfMemoryGivesAStatusAndKeepsTheSlots)
{
    ASSERT_EQ(IndexCreate(table_, (dir_ / "BYNAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
    ASSERT_EQ(DbfGo(table_, 1), 1);
    const int16_t key[] = {kAmt, kName};
    const std::string out = dir_ / "out.dbf";
    for (long k = 1;; ++k) {
        bool reached = false;
        const int32_t result = failing_new::FailingAt(
            k, [&] { return DbfSort(table_, out.c_str(), key, 2, nullptr); }, &reached);
        SCOPED_TRACE(testing::Message() << k << " gives " << result);
        EXPECT_TRUE(result == 0 || result == TK_ERR_NO_MEMORY || result == TK_ERR_SORT);
        EXPECT_EQ(IndexGetCurrent(table_), 0);
        if (!reached) break;
    }
    EXPECT_EQ(Order(out), "4,3*,1,6*,5,2");
}

TEST_F(Sort, EmptyTableMakesNoDestination)
{
    DbfTable* empty = opstest::MakeTable(dir_ / "E.DBF", Fields());
    DbfClose(empty);
    int16_t status = 1;
    empty = DbfOpen((dir_ / "E.DBF").c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(empty, nullptr);
    const int16_t key[] = {kAmt};
    EXPECT_EQ(DbfSort(empty, (dir_ / "out.dbf").c_str(), key, 1, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.dbf"));
    DbfClose(empty);
}

// Python's stable sort of the values dbfread reads (blank numbers and dates lowest,
// descending keys reversed), deleted records included.
const char kPythonOrder[] = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1])
rows = [(r, '') for r in t.records] + [(r, '*') for r in t.deleted]
rows.sort(key=lambda x: x[0]['ID'])
def part(v):
    return (0,) if v is None or v == '' else (1, v)
keys = [(name, desc == '1') for name, desc in (k.split(':') for k in sys.argv[2:])]
for name, desc in reversed(keys):
    rows.sort(key=lambda x: part(x[0][name]), reverse=desc)
print(','.join('%d%s' % (r['ID'], d) for r, d in rows))
)";

TEST_F(Sort, AgreesWithPythonsSortOfDbfreadValues)
{
    const std::string script = opstest::WriteScript(dir_, "order.py", kPythonOrder);
    struct Spec {
        std::vector<int16_t> keys;
        std::vector<int16_t> descending;
        const char* args;
    };
    const Spec specs[] = {
        {{kAmt}, {0}, "AMT:0"},
        {{kAmt}, {1}, "AMT:1"},
        {{kDay, kAmt}, {0, 1}, "DAY:0 AMT:1"},
        {{kDay, kName}, {1, 0}, "DAY:1 NAME:0"},
    };
    for (const Spec& s : specs) {
        const std::string out = dir_ / "out.dbf";
        ASSERT_EQ(DbfSort(table_, out.c_str(), s.keys.data(), int16_t(s.keys.size()),
                          s.descending.data()),
                  0);
        EXPECT_EQ(Order(out) + "\n",
                  tktest::RunTool(opstest::kPython + " " + script + " " + path_ + " " + s.args))
            << s.args;
    }
    // The sorted table as XBase reads it: values and deletion flags.
    const int16_t key[] = {kAmt};
    ASSERT_EQ(DbfSort(table_, (dir_ / "out.dbf").c_str(), key, 1, nullptr), 0);
    EXPECT_EQ(opstest::Xbase(dir_, dir_ / "out.dbf"),
              "L|4|A|U|20240301|0\nD|3|C|-7|19991231|1\nL|1|B|-5|20240301|1\n"
              "D|6|B|-0.5|U|0\nL|5|b|0|20000229|1\nL|2|A|12|U|0\n");
}

TEST_F(Sort, LargeSortsUseWorkFilesBesideTheDestinationAndFewDescriptors)
{
    DbfClose(table_);
    table_ = nullptr;
    const std::string big = dir_ / "BIG.DBF";
    DbfTable* t = opstest::MakeTable(big, Fields());
    ASSERT_NE(t, nullptr);
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        DbfClearRecBuf(t);
        const double id = i % 1000, amt = double((i * 7919) % 2000) - 1000;
        FldReplaceNum(t, kId, &id);
        FldReplaceNum(t, kAmt, &amt);
        ASSERT_EQ(DbfWriteRec(t, 0), 0);
    }
    DbfClose(t);
    int16_t status = 1;
    table_ = DbfOpen(big.c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(table_, nullptr);

    // A current directory where nothing can be made: it no longer exists.
    const std::string gone = dir_ / "gone";
    std::filesystem::create_directory(gone);
    const std::string home = std::filesystem::current_path();
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    // Runs of 1 KiB would be more than a hundred work files; with few descriptors left
    // the sort must still go through.
    const size_t old = tk::ops::SetTableSortBudget(1024);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit saved = limit;
    int open = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++open;
    limit.rlim_cur = rlim_t(open + 24);
    setrlimit(RLIMIT_NOFILE, &limit);
    const int16_t key[] = {kAmt, kId};
    const std::string out = dir_ / "sorted.dbf";
    const int32_t result = DbfSort(table_, out.c_str(), key, 2, nullptr);
    setrlimit(RLIMIT_NOFILE, &saved);
    tk::ops::SetTableSortBudget(old);
    ASSERT_EQ(::chdir(home.c_str()), 0);
    ASSERT_EQ(result, 0);

    int16_t st = 1;
    DbfTable* sorted = DbfOpen(out.c_str(), TK_OPEN_READONLY, &st);
    ASSERT_NE(sorted, nullptr);
    ASSERT_EQ(DbfReccount(sorted), n);
    double last = -1e9;
    for (int32_t r = 1; r <= n; ++r) {
        ASSERT_EQ(DbfGo(sorted, r), r);
        const double amt = FldValue(sorted, kAmt);
        ASSERT_LE(last, amt) << r;
        last = amt;
    }
    DbfClose(sorted);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"BIG.DBF", "T.DBF", "sorted.dbf"})) << "no work file is left";
}

// A table as other programs write them (lower-case names, one name twice, N(24,15)
// values that fill every column, F, C(255)) sorts into a table of its own structure with
// every field's bytes, as an independent reader sees it.
TEST(ForeignSort, KeepsTheDescriptorsAndTheBytes)
{
    TempDir dir;
    const std::vector<opstest::StoredField> fields = {{"east", 'N', 24, 15},
                                                      {"name", 'C', 10, 0},
                                                      {"name", 'N', 10, 2},
                                                      {"ratio", 'F', 19, 11},
                                                      {"Remark", 'C', 255, 0}};
    const std::string wide = std::string(254, 'w') + "!";
    const std::vector<Row> rows = {
        {{"12345678.123456789012345", "b", "      1.50", "      0.12345678901", wide}},
        {{"-1234567.123456789012345", "a", "     -2.00", "-12345678.12345678901", "x"}, true},
        {{"       0.000000000000001", "c", "          ", "  1.00000000000E+03", "lower"}},
    };
    const std::string source = dir / "foreign.dbf";
    tktest::WriteBytes(source, opstest::ForeignTable(fields, rows));
    int16_t status = 1;
    DbfTable* t = DbfOpen(source.c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(t, nullptr) << status;
    const int16_t byEast[] = {0}, byRatio[] = {3};
    ASSERT_EQ(DbfSort(t, (dir / "east.dbf").c_str(), byEast, 1, nullptr), 0);
    ASSERT_EQ(DbfSort(t, (dir / "ratio.dbf").c_str(), byRatio, 1, nullptr), 0);
    DbfClose(t);
    const std::string structure =
        "east:N:24:15 name:C:10:0 name:N:10:2 ratio:F:19:11 Remark:C:255:0\n";
    auto line = [&](size_t r) { return opstest::StoredLine(fields, rows[r]); };
    // dbfread lists live records first, then the deleted one.
    EXPECT_EQ(opstest::DbfreadStructure(dir, dir / "east.dbf"),
              structure + line(2) + line(0) + line(1));
    EXPECT_EQ(opstest::DbfreadStructure(dir, dir / "ratio.dbf"),
              structure + line(0) + line(2) + line(1));
    EXPECT_EQ(opstest::StructureBytes(dir / "east.dbf"), opstest::StructureBytes(source));
}

// The names in a directory, with each file's bytes.
std::map<std::string, std::vector<uint8_t>> Files(const std::string& dir)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        files[e.path().filename()] = tktest::ReadBytes(e.path());
    return files;
}

// A sorted table with memos, of the two memo kinds and without: a sort that fails at
// any write or rename, or is killed before any of them, leaves the directory as it was
// (no destination, or the existing one unchanged, no temporary left by a failure); one
// that completes holds the sorted records and their memo texts.
class SortReplace : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override
    {
        const int16_t type = GetParam();
        std::vector<FldDef> defs = {Field("ID", 'N', 3), Field("NAME", 'C', 5)};
        if (type >= 0) defs.push_back(Field("NOTE", 'M', 10));
        int16_t status = 1;
        DbfTable* t = DbfCreateFile(path_.c_str(), int16_t(defs.size()), defs.data(), &status,
                                    type < 0 ? TK_DB_DBASE3 : type, 64);
        ASSERT_NE(t, nullptr) << status;
        const char* names[] = {"d", "b", "e", "a", "c"};
        for (int i = 0; i < 5; ++i) opstest::AppendRows(t, {{{std::to_string(i + 1), names[i]}}});
        for (int i = 1; type >= 0 && i <= 5; ++i) {
            const std::string text = std::string(size_t(40 * i), char('0' + i));
            ASSERT_EQ(MemoWrite(t, 2, i, text.data(), int16_t(text.size())), int16_t(text.size()));
        }
        DbfClose(t);
        // Another table of the directory, for other processes' opens and packs.
        FldDef other[] = {Field("ID", 'N', 3)};
        t = DbfCreateFile((dir_ / "U.DBF").c_str(), 1, other, &status, TK_DB_DBASE3, 64);
        ASSERT_NE(t, nullptr) << status;
        opstest::AppendRows(t, {{{"1"}}});
        DbfClose(t);
        table_ = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
        ASSERT_NE(table_, nullptr) << status;
    }
    void TearDown() override
    {
        if (table_) DbfClose(table_);
    }
    int32_t SortBy(int16_t field) const
    {
        const int16_t key[] = {field};
        return DbfSort(table_, out_.c_str(), key, 1, nullptr);
    }
    // The IDs in the sorted table's order, each with its memo's length.
    std::string Sorted() const
    {
        int16_t status = 1;
        DbfTable* t = DbfOpen(out_.c_str(), TK_OPEN_READONLY, &status);
        if (t == nullptr) return "[status " + std::to_string(status) + "]";
        std::string ids;
        for (int32_t r = 1; r <= DbfReccount(t); ++r) {
            DbfGo(t, r);
            for (char c : tktest::GetField(t, 0))
                if (c != ' ') ids += c;
            if (GetParam() >= 0) ids += ":" + std::to_string(MemoLen(t, 2, r));
            ids += " ";
        }
        DbfClose(t);
        return ids;
    }
    TempDir dir_;
    std::string path_ = dir_ / "T.DBF";
    std::string out_ = dir_ / "OUT.DBF";
    DbfTable* table_ = nullptr;
};

TEST_P(SortReplace, AFailedSortLeavesNoDestinationOrTheOldOne)
{
    const bool memos = GetParam() >= 0;
    // Onto the table's own files: refused before anything is written.
    const auto original = Files(dir_.path());
    const int16_t key[] = {1};
    for (const char* own : {"T.DBF", "t.dbf", "T.DBT", "T.FPT"}) {
        if (!std::filesystem::exists(dir_ / own)) continue;
        EXPECT_EQ(DbfSort(table_, (dir_ / own).c_str(), key, 1, nullptr), TK_ERR_SORT) << own;
        EXPECT_EQ(Files(dir_.path()), original) << own;
    }
    const std::string byName = memos ? "4:160 2:80 5:200 1:40 3:120 " : "4 2 5 1 3 ";
    for (bool existing : {false, true}) {
        for (tktest::IoFault::IoOp op :
             {tktest::IoFault::IoOp::Write, tktest::IoFault::IoOp::Rename}) {
            std::filesystem::remove(out_);
            if (existing) {
                ASSERT_EQ(SortBy(0), 0);
            }
            for (int k = 1;; ++k) {
                SCOPED_TRACE(testing::Message()
                             << (existing ? "existing, " : "new, ")
                             << (op == tktest::IoFault::IoOp::Write ? "write " : "rename ") << k);
                const auto before = Files(dir_.path());
                int32_t result = 0;
                {
                    tktest::IoFault fault;
                    fault.FailNth(op, k, ENOSPC);
                    result = SortBy(1);
                    if (result == 0 && fault.calls(op) < k) {
                        EXPECT_EQ(Sorted(), byName);
                        break;
                    }
                }
                EXPECT_NE(result, 0);
                EXPECT_EQ(Files(dir_.path()), before);
                if (result == 0) break;
            }
        }
    }
}

// A full disk (a file-size limit) stops the sort at some point of its writes: it fails,
// and the directory is as it was.
TEST_P(SortReplace, AFullDiskLeavesNoDestinationOrTheOldOne)
{
    // Just short of each file a complete sort writes, and far short.
    ASSERT_EQ(SortBy(1), 0);
    std::vector<uint64_t> limits = {1, 60};
    for (const auto& [name, bytes] : Files(dir_.path()))
        if (name.rfind("OUT.", 0) == 0) limits.push_back(bytes.size() - 1);
    for (bool existing : {false, true}) {
        for (const char* name : {"OUT.DBF", "OUT.DBT", "OUT.FPT"})
            std::filesystem::remove(dir_ / name);
        if (existing) {
            ASSERT_EQ(SortBy(0), 0);
        }
        for (uint64_t limit : limits) {
            SCOPED_TRACE(testing::Message() << (existing ? "existing, " : "new, ") << limit);
            const auto before = Files(dir_.path());
            int32_t result = 0;
            {
                tktest::FileSizeLimit full(limit);
                result = SortBy(1);
            }
            EXPECT_NE(result, 0);
            EXPECT_EQ(Files(dir_.path()), before);
        }
    }
}

// Stops the process before its n-th file-changing call (every write and rename).
std::atomic<int> killCountdown{0};
int KillAt(const tk::os::IoRequest& request, void*)
{
    if (request.op != tk::os::IoOp::Read && --killCountdown == 0) _exit(7);
    return 0;
}

// Killed at any call, over a new destination or an existing one, the sort leaves (once
// the next open of the destination has finished what its intent names) no destination
// or the old one, or the complete new one; beside them only temporaries, which the
// next exclusive open removes.
TEST_P(SortReplace, AKilledSortLeavesNoDestinationOrTheOldOneOrTheNewOne)
{
    const bool memos = GetParam() >= 0;
    const std::string sorted = memos ? "4:160 2:80 5:200 1:40 3:120 " : "4 2 5 1 3 ";
    for (bool existing : {false, true}) {
        for (const char* name : {"OUT.DBF", "OUT.DBT", "OUT.FPT"})
            std::filesystem::remove(dir_ / name);
        if (existing) {
            ASSERT_EQ(SortBy(0), 0);
        }
        const std::string old =
            existing ? Sorted() : "[status " + std::to_string(TK_ERR_NOT_FOUND) + "]";
        const auto before = Files(dir_.path());
        int finished = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << (existing ? "existing, " : "new, ") << "kill " << n);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                killCountdown = n;
                tk::os::SetIoHook(&KillAt, nullptr);
                const int16_t key[] = {1};
                _exit(DbfSort(table_, out_.c_str(), key, 1, nullptr) == 0 ? 0 : 9);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 0 || code == 7) << code;
            const std::string now = Sorted();
            if (code == 0) {
                EXPECT_EQ(now, sorted);
                break;
            }
            EXPECT_TRUE(now == old || now == sorted) << now;
            if (now == sorted) ++finished;
            // What else a killed sort leaves are its temporaries, gone at the next
            // exclusive open.
            int16_t opened = 0;
            DbfTable* other = DbfOpen((dir_ / "U.DBF").c_str(), TK_OPEN_EXCLUSIVE, &opened);
            ASSERT_NE(other, nullptr) << opened;
            DbfClose(other);
            if (now == old) {
                EXPECT_EQ(Files(dir_.path()), before);
            } else {
                for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
                    EXPECT_NE(e.path().filename().string().rfind("$$", 0), 0u);
                for (const char* name : {"OUT.DBF", "OUT.DBT", "OUT.FPT"})
                    std::filesystem::remove(dir_ / name);
                if (existing) {
                    ASSERT_EQ(SortBy(0), 0);
                }
                EXPECT_EQ(Files(dir_.path()), before);
            }
        }
        // Some kills fall after the point where the sort is decided.
        EXPECT_GT(finished, 0);
    }
}

// The temporaries of a sort that runs are its own: another process's exclusive open
// and pack in the same directory leave them alone, and the sort completes.
TEST_P(SortReplace, AnotherProcessLeavesTheTemporariesOfARunningSortAlone)
{
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Stops at the sort's first rename, its temporaries complete.
        static int fds[2] = {ready[1], go[0]};
        tk::os::SetIoHook(
            [](const tk::os::IoRequest& request, void*) {
                if (request.op != tk::os::IoOp::Rename || fds[0] < 0) return 0;
                char byte = 'R';
                (void)!write(fds[0], &byte, 1);
                (void)!read(fds[1], &byte, 1);
                fds[0] = -1;
                return 0;
            },
            nullptr);
        const int16_t key[] = {1};
        _exit(DbfSort(table_, out_.c_str(), key, 1, nullptr) == 0 ? 0 : 9);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    std::set<std::string> temps;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        if (e.path().filename().string().rfind("$$", 0) == 0) temps.insert(e.path().filename());
    EXPECT_FALSE(temps.empty());
    int16_t status = 0;
    DbfTable* other = DbfOpen((dir_ / "U.DBF").c_str(), TK_OPEN_EXCLUSIVE, &status);
    EXPECT_NE(other, nullptr) << status;
    if (other != nullptr) DbfClose(other);
    EXPECT_EQ(DbfPack((dir_ / "U.DBF").c_str(), 1), 0);
    for (const std::string& name : temps) EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int code = 0;
    ASSERT_EQ(waitpid(pid, &code, 0), pid);
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << code;
    EXPECT_EQ(Sorted(), GetParam() >= 0 ? "4:160 2:80 5:200 1:40 3:120 " : "4 2 5 1 3 ");
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// The temporaries of killed sorts beside a destination in another directory go at the
// next sort there; one another process holds stays.
TEST_P(SortReplace, TheNextSortRemovesTheTemporariesOfKilledSortsThere)
{
    const std::filesystem::path elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    for (const char* name : {"$$3.DBF", "$$3.DBT", "$$5.FPT", "$$8.DBF"})
        std::ofstream(elsewhere / name) << "left";
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        static tk::TempHold held;
        char byte = held.Hold(elsewhere / "$$8.DBF").ok() ? 'R' : 'F';
        (void)!write(ready[1], &byte, 1);
        (void)!read(done[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'R');
    const int16_t key[] = {1};
    EXPECT_EQ(DbfSort(table_, (elsewhere / "OUT.DBF").c_str(), key, 1, nullptr), 0);
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(elsewhere))
        left.insert(e.path().filename());
    const bool memos = GetParam() >= 0;
    std::set<std::string> expected = {"$$8.DBF", "OUT.DBF"};
    if (memos) expected.insert(GetParam() == TK_DB_FOXPRO ? "OUT.FPT" : "OUT.DBT");
    EXPECT_EQ(left, expected);
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SortReplace,
                         ::testing::Values(int16_t(-1), int16_t(TK_DB_DBASE3),
                                           int16_t(TK_DB_DBASE4), int16_t(TK_DB_FOXPRO)));

}  // namespace
