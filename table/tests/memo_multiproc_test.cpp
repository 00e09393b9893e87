// Several processes writing memos of one table at once, in open modes 1 and 4: no block
// is handed out twice, every text survives whole and the dBASE IV free list stays sound.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "memo/memo_block.h"
#include "memo/memo_store.h"
#include "memo_fixture.h"

namespace {

using tktest::kNote;
using tktest::MemoKindCase;
using tktest::TempDir;
using tktest::TextOf;

constexpr int kProcesses = 4;
constexpr int kWritesEach = 500;
constexpr int kRecordsEach = 8;

// Each child has eight records to itself: child 0 writes 1 to 8 and child 3 writes 25 to 32. As no
// record has two writers, its final text is known whatever order the processes run in.
int32_t RecordOf(int child, int i)
{
    return child * kRecordsEach + i % kRecordsEach + 1;
}

// Lengths from 1 to 1500 bytes, so that rewrites go in place, to free runs and to the
// end; every 25th write deletes.
std::string TextFor(int child, int i)
{
    if (i % 25 == 24) return "";
    // Child 1 at step 2 gives (74 + 101) % 1500 + 1 = 176. The top length of 1500 also fits the
    // int16_t that MemoWrite takes.
    const size_t length = size_t((i * 37 + child * 101) % 1500 + 1);
    // Each child has five letters of its own, from A to E for child 0 up to P to T for child 3, so
    // text from another process shows up in the comparison.
    return TextOf(length, char('A' + child * 5 + i % 5));
}

// Runs in the child, so it reports through its exit code: 10 for the open, 11 for a write, 12 for
// the close.
int WriteMany(const std::string& path, int16_t mode, int child)
{
    int16_t status = 1;
    DbfTable* t = DbfOpen(path.c_str(), mode, &status);
    if (t == nullptr) return 10;
    for (int i = 0; i < kWritesEach; ++i) {
        const std::string text = TextFor(child, i);
        const int16_t written =
            MemoWrite(t, kNote, RecordOf(child, i), text.data(), int16_t(text.size()));
        // A write returns the number of bytes stored, which is 0 for the deleting writes.
        if (written != int16_t(text.size())) return 11;
    }
    return DbfClose(t) == 0 ? 0 : 12;
}

int Wait(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Span {
    uint64_t first, end;  // blocks [first, end)
    std::string what;
};

// The blocks a stored memo of `length` bytes takes in the file.
uint32_t BlocksOf(const MemoKindCase& kind, uint32_t length, uint32_t blockSize)
{
    if (kind.databaseType == TK_DB_DBASE3) return tk::memo::Db3BlocksFor(length);
    if (kind.databaseType == TK_DB_DBASE4) return tk::memo::Db4BlocksFor(length, blockSize);
    return tk::memo::FptBlocksFor(length, blockSize);
}

void WriteConcurrently(const MemoKindCase& kind, int16_t mode)
{
    TempDir dir;
    const std::string path = dir / "shared.dbf";
    DbfTable* t = tktest::CreateMemoTable(path, kind);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < kProcesses * kRecordsEach; ++i) tktest::AppendNamed(t, "r");
    // Closed before the forks, so each child works only through a handle it opened itself.
    ASSERT_EQ(DbfClose(t), 0);

    std::vector<pid_t> children;
    for (int c = 0; c < kProcesses; ++c) {
        // Output still buffered here would be copied into the child. _exit then ends the child
        // without running the test program's own exit handlers.
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) _exit(WriteMany(path, mode, c));
        children.push_back(pid);
    }
    for (pid_t pid : children) EXPECT_EQ(Wait(pid), 0);

    int16_t status = 1;
    t = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(t, nullptr);
    const uint32_t blockSize = uint32_t(MemoBlockSize(t));
    std::vector<Span> spans;
    for (int c = 0; c < kProcesses; ++c) {
        std::map<int32_t, std::string> last;
        // Later steps overwrite earlier ones, leaving the text each record must hold at the end.
        // Step 499 is a deleting one, so the fourth record of every child ends up empty.
        for (int i = 0; i < kWritesEach; ++i) last[RecordOf(c, i)] = TextFor(c, i);
        for (const auto& [n, text] : last) {
            SCOPED_TRACE(n);
            EXPECT_EQ(tktest::Read(t, n), text);
            const uint32_t block = tktest::StoredBlock(t, n);
            EXPECT_EQ(block == 0, text.empty());
            if (block == 0) continue;
            spans.push_back({block, block + BlocksOf(kind, uint32_t(text.size()), blockSize),
                             "record " + std::to_string(n)});
        }
    }
    if (kind.databaseType == TK_DB_DBASE4) {
        uint32_t runs = 0;
        ASSERT_TRUE(tk::memo::CheckFreeList(t, &runs).ok());
        const std::vector<uint8_t> file = tktest::ReadBytes(tktest::MemoPathOf(path, kind));
        // The list ends with a block whose 8-byte run header would lie past the end of the file.
        // CheckFreeList has to pass first, because this walk has no guard of its own against a
        // cycle.
        for (uint32_t run = tktest::Le32(file, 0); uint64_t(run) * blockSize + 8 <= file.size();) {
            const uint32_t count = tktest::Le32(file, size_t(run) * blockSize + 4);
            spans.push_back({run, run + count, "free run " + std::to_string(run)});
            run = tktest::Le32(file, size_t(run) * blockSize);
        }
        // The spans that are not records must number as many as the runs CheckFreeList counted.
        // The first letter tells them apart, so the span names matter here.
        EXPECT_EQ(spans.size(),
                  size_t(std::count_if(spans.begin(), spans.end(),
                                       [](const Span& s) { return s.what[0] == 'r'; })) +
                      runs);
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    // After sorting by first block, comparing neighbours is enough to find any overlap. Equal
    // values are fine since the end is exclusive, and two spans with the same start fail because
    // each is at least one block long.
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].end, spans[i].first)
            << spans[i - 1].what << " and " << spans[i].what;
    EXPECT_EQ(DbfClose(t), 0);
}

TEST(MemoMultiProcess, ConcurrentWritersInSharedMode)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        WriteConcurrently(*kind, TK_OPEN_SHARED);
    }
}

TEST(MemoMultiProcess, ConcurrentWritersWithoutTheHeaderLock)
{
    for (const MemoKindCase* kind : {&tktest::kDb3, &tktest::kDb4, &tktest::kFpt}) {
        SCOPED_TRACE(kind->name);
        WriteConcurrently(*kind, TK_OPEN_NOHDRLOCK);
    }
}

}  // namespace
