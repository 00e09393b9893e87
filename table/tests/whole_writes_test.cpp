// Record writes with indexes open happen wholly or not at all: when one index cannot
// be brought in step (its write byte held by another process, a full disk, a failing
// write), the call fails and the table and every index are as before it.  Each case
// runs over both index kinds, with two indexes whose keys all change with the write,
// so that the first index has already changed when the second one fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "index/index_block.h"
#include "index/index_write_lock.h"
#include "index_fixture.h"
#include "io_fault.h"
#include "os/io_hook.h"
#include "os_fixture.h"
#include "table_fixture.h"

namespace {

using tk::os::IoOp;
using tktest::IoFault;

constexpr uint64_t kWriteByte = (uint64_t(1) << 62) - 16;  // the index files' write byte

// Both keys change with the name and with the deletion flag.
const char* const kKeys[] = {"IIF(DELETED(),'D','L')+NAME",
                             "NAME+NAME+NAME+NAME+NAME+NAME+NAME+IIF(DELETED(),'*',' ')"};

// What a call must leave as it found: the table's bytes and each index's order.
struct Snapshot {
    std::vector<uint8_t> table;
    std::vector<std::vector<int32_t>> orders;
    bool operator==(const Snapshot&) const = default;
};

class WholeWrites : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override
    {
        t = tktest::CreateTable(path, tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 30; ++i) tktest::AppendNamed(t, Name(i));
        for (int s = 0; s < 2; ++s) {
            const std::string index = dir / ("K" + std::to_string(s));
            ASSERT_EQ(IndexCreate(t, index.c_str(), kKeys[s], GetParam()), s);
        }
        ASSERT_EQ(DbfDelete(t, 5), 0);  // for the recall
    }
    void TearDown() override
    {
        if (t) DbfClose(t);
    }
    static std::string Name(int i) { return "N" + std::to_string(1000 + i * 7); }
    std::string IndexPath(int s) const { return t->indexes[s]->path; }
    // The table opened again with both indexes in their slots; null when that fails.
    DbfTable* OpenWithIndexes(int16_t mode) const
    {
        int16_t status = 1;
        DbfTable* table = DbfOpen(path.c_str(), mode, &status);
        for (int s = 0; table != nullptr && s < 2; ++s)
            if (IndexOpen(table, (dir / ("K" + std::to_string(s))).c_str(), GetParam()) != s) {
                DbfClose(table);
                table = nullptr;
            }
        return table;
    }

    Snapshot Take()
    {
        Snapshot snap{tktest::ReadBytes(path), {}};
        const int16_t current = IndexGetCurrent(t);
        for (int16_t s = 0; s < 2; ++s) {
            EXPECT_EQ(IndexSetCurrent(t, s), 0);
            snap.orders.push_back(idxtest::Walk(t));
        }
        IndexSetCurrent(t, current);
        return snap;
    }

    // Each index lists exactly what a fresh index of its key lists over the table.
    void ExpectInStep()
    {
        for (int16_t s = 0; s < 2; ++s) {
            SCOPED_TRACE("slot " + std::to_string(s));
            const std::string fresh = dir / ("F" + std::to_string(s));
            const int16_t slot = IndexCreate(t, fresh.c_str(), kKeys[s], GetParam());
            ASSERT_GE(slot, 2);
            const std::vector<int32_t> expected = idxtest::Walk(t);
            ASSERT_EQ(IndexClose(t, slot), 0);
            ASSERT_EQ(IndexSetCurrent(t, s), 0);
            EXPECT_EQ(idxtest::Walk(t), expected);
            EXPECT_EQ(expected.size(), size_t(DbfReccount(t)));
        }
    }

    // The record changes each case makes; each returns the call's result.
    using Change = std::function<int32_t()>;
    struct Case {
        const char* what;
        Change change;
    };
    std::vector<Case> Changes()
    {
        return {
            {"append",
             [this] {
                 DbfClearRecBuf(t);
                 tktest::PutField(t, 0, "AAPPEND");
                 return DbfWriteRec(t, 0);
             }},
            {"rewrite",
             [this] {
                 DbfGo(t, 12);
                 tktest::PutField(t, 0, "AREWRITE");
                 return DbfWriteRec(t, 12);
             }},
            {"flushed rewrite",
             [this] {
                 DbfGo(t, 3);
                 tktest::PutField(t, 0, "ZFLUSHED");
                 return DbfFlushWrite(t, 3);
             }},
            {"delete", [this] { return DbfDelete(t, 17); }},
            {"recall", [this] { return DbfRecall(t, 5); }},  // record 5 is deleted first
            {"blank append", [this] { return DbfAppend(t); }},
            {"blank appends", [this] { return DbfAppendMultiple(t, 3); }},
            {"allocation with keys", [this] { return DbfAllocRec(t, 1, 2); }},
            {"append from a table",
             [this] {
                 const std::string other = dir / "from.dbf";
                 DbfTable* from = tktest::CreateTable(other, tktest::SampleFields());
                 tktest::AppendNamed(from, "FROMA");
                 tktest::AppendNamed(from, "FROMB");
                 DbfClose(from);
                 return DbfAppendFrom(t, other.c_str(), 0, nullptr);
             }},
        };
    }

    // Runs every change under `fault` (set up before and torn down after the call),
    // expecting each to fail and leave everything as it was; the same change then
    // succeeds without the fault.
    void ExpectEachFailsWhole(const std::function<void(const std::function<void()>&)>& fault)
    {
        for (const Case& c : Changes()) {
            SCOPED_TRACE(c.what);
            const Snapshot before = Take();
            const int32_t count = DbfReccount(t);
            int32_t result = 0;
            fault([&] { result = c.change(); });
            EXPECT_LT(result, 0);
            EXPECT_NE(result, TK_ERR_OUT_OF_STEP);
            EXPECT_EQ(DbfReccount(t), count);
            EXPECT_EQ(Take(), before);
            ASSERT_NO_FATAL_FAILURE(ExpectInStep());
            EXPECT_GE(c.change(), 0) << "without the fault the change is made";
            ASSERT_NO_FATAL_FAILURE(ExpectInStep());
        }
    }

    tktest::TempDir dir;
    std::string path = dir / "w.dbf";
    DbfTable* t = nullptr;
};

// Another process holds the second index's write byte: the write is refused before
// anything changes.
TEST_P(WholeWrites, AHeldWriteByteRefusesTheWriteBeforeAnythingChanges)
{
    const int previous = tk::index::SetWriteLockTimeoutMs(20);
    const std::string second = IndexPath(1);
    ExpectEachFailsWhole([&](const std::function<void()>& call) {
        Child holder([&](Child& self) {
            const int fd = ::open(second.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || !tk::os::LockRange(fd, kWriteByte, 1, 0).ok()) return 1;
            self.Ready();
            self.WaitForRelease();
            return 0;
        });
        ASSERT_TRUE(holder.WaitReady());
        call();
        holder.Release();
        EXPECT_EQ(holder.Wait(), 0);
    });
    tk::index::SetWriteLockTimeoutMs(previous);
}

// The second index's first page write fails as on a full disk, after the first index
// has taken its change: that change, and the record's, are taken back.
TEST_P(WholeWrites, AFailedKeyChangeIsTakenBackInEveryIndexAndTheTable)
{
    ExpectEachFailsWhole([&](const std::function<void()>& call) {
        IoFault fault(t->indexes[1]->handle());
        fault.FailNth(IoOp::Write, 1, ENOSPC);
        call();
        EXPECT_GT(fault.calls(IoOp::Write), 0) << "the second index was reached";
    });
}

// The same over a table open exclusively, whose index pages and header are kept
// between calls: what is kept follows the undo.
TEST_P(WholeWrites, AFailedKeyChangeIsTakenBackOverAnExclusiveTable)
{
    ASSERT_EQ(DbfClose(t), 0);
    t = OpenWithIndexes(TK_OPEN_EXCLUSIVE);
    ASSERT_NE(t, nullptr);
    ExpectEachFailsWhole([&](const std::function<void()>& call) {
        IoFault fault(t->indexes[1]->handle());
        fault.FailNth(IoOp::Write, 1, ENOSPC);
        call();
    });
}

// A file-size limit, as a full disk: in a child, appends and rewrites go on until the
// second index needs a page it cannot have.  Every write either succeeds whole or
// fails leaving the table and both indexes as they were.
TEST_P(WholeWrites, AFileSizeLimitLeavesEveryFailedWriteUndone)
{
    DbfClose(t);
    t = nullptr;
    Child child([&](Child&) {
        t = OpenWithIndexes(TK_OPEN_SHARED);
        if (t == nullptr) return 1;
        uint64_t largest = 0;
        for (const std::string& file : {path, IndexPath(0), IndexPath(1)})
            largest = std::max<uint64_t>(largest, tktest::ReadBytes(file).size());
        if (tktest::ReadBytes(IndexPath(1)).size() != largest) return 3;  // it must fail first
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(largest), rlim_t(largest)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
        int failures = 0;
        for (int i = 0; i < 200 && failures < 4; ++i) {
            const Snapshot before = Take();
            int16_t result;
            if (i % 2 == 0) {
                DbfClearRecBuf(t);
                tktest::PutField(t, 0, "A" + std::to_string(5000 + i));
                result = DbfWriteRec(t, 0);
            } else {
                const int32_t n = 1 + (i * 7) % DbfReccount(t);
                DbfGo(t, n);
                tktest::PutField(t, 0, "R" + std::to_string(5000 + i));
                result = DbfWriteRec(t, n);
            }
            if (result == 0) continue;
            if (result != TK_ERR_FAILED) return 5;
            if (!(Take() == before)) return 6;
            ++failures;
        }
        if (failures == 0) return 7;
        return DbfClose(t) == 0 ? 0 : 8;
    });
    EXPECT_EQ(child.Wait(), 0);
    t = OpenWithIndexes(TK_OPEN_SHARED);
    ASSERT_NE(t, nullptr);
    ExpectInStep();
}

// Two processes that opened the same two indexes in opposite slot orders rewrite a
// record each, again and again, while this process holds the write byte of one index
// for a moment, so that both wait for it: each then takes both bytes in one order (the
// files' own), and neither waits for one while the other holds it and waits back.
TEST_P(WholeWrites, WritersWithIndexesInOppositeSlotOrdersNeverLockEachOtherOut)
{
    const std::string second = IndexPath(1);
    ASSERT_EQ(DbfClose(t), 0);
    t = nullptr;
    constexpr int kTrials = 16;
    std::vector<std::unique_ptr<Child>> writers;
    for (int w = 0; w < 2; ++w)
        writers.push_back(std::make_unique<Child>([&, w](Child& self) {
            tk::index::SetWriteLockTimeoutMs(1000);
            int16_t status = 1;
            DbfTable* table = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
            if (table == nullptr) return 100;
            for (int s = 0; s < 2; ++s) {
                const std::string name = dir / ("K" + std::to_string(w == 0 ? s : 1 - s));
                if (IndexOpen(table, name.c_str(), GetParam()) != s) return 101;
            }
            int refused = 0;
            for (int i = 0; i < kTrials; ++i) {
                self.Ready();
                self.WaitForRelease();
                const int32_t n = 1 + w;  // each writer its own record
                if (DbfGo(table, n) != n) return 102;
                tktest::PutField(table, 0, "W" + std::to_string(w) + "_" + std::to_string(i));
                if (DbfWriteRec(table, n) != 0) ++refused;
            }
            return DbfClose(table) == 0 ? refused : 103;
        }));
    const int holder = ::open(second.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    for (int i = 0; i < kTrials; ++i) {
        for (auto& w : writers) ASSERT_TRUE(w->WaitReady());
        ASSERT_TRUE(tk::os::LockRange(holder, kWriteByte, 1, 0).ok());
        for (auto& w : writers) w->Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ASSERT_TRUE(tk::os::UnlockRange(holder, kWriteByte, 1).ok());
    }
    for (auto& w : writers) EXPECT_EQ(w->Wait(), 0) << "writes refused";
    ::close(holder);
    t = OpenWithIndexes(TK_OPEN_SHARED);
    ASSERT_NE(t, nullptr);
    ExpectInStep();
}

// One index file open in two slots of a handle: the byte its first handle takes
// covers the second, and both slots get every key.
TEST_P(WholeWrites, AnIndexOpenInTwoSlotsGetsEveryKeyInBoth)
{
    const int previous = tk::index::SetWriteLockTimeoutMs(50);
    ASSERT_EQ(IndexOpen(t, (dir / "K0").c_str(), GetParam()), 2);
    DbfClearRecBuf(t);
    tktest::PutField(t, 0, "ATWICE");
    EXPECT_EQ(DbfWriteRec(t, 0), 0);
    ASSERT_EQ(DbfGo(t, 4), 4);
    tktest::PutField(t, 0, "BTWICE");
    EXPECT_EQ(DbfWriteRec(t, 4), 0);
    tk::index::SetWriteLockTimeoutMs(previous);
    ASSERT_EQ(IndexClose(t, 2), 0);
    ExpectInStep();
}

// When the undo fails too, the call says so with its own status, and a reindex of
// every index brings them in step with the table.
TEST_P(WholeWrites, AnUndoThatFailsGivesTheOutOfStepStatus)
{
    struct Breakdown {
        tk::os::FileHandle second;
        bool broken = false;
        static int Hook(const tk::os::IoRequest& r, void* context)
        {
            auto* self = static_cast<Breakdown*>(context);
            if (r.op != IoOp::Write) return 0;
            if (r.file == self->second) self->broken = true;
            return self->broken ? EIO : 0;
        }
    } breakdown{t->indexes[1]->handle()};
    DbfGo(t, 12);
    tktest::PutField(t, 0, "AREWRITE");
    tk::os::SetIoHook(&Breakdown::Hook, &breakdown);
    const int16_t result = DbfWriteRec(t, 12);
    tk::os::SetIoHook(nullptr, nullptr);
    EXPECT_EQ(result, TK_ERR_OUT_OF_STEP);
    for (int16_t s = 0; s < 2; ++s) ASSERT_EQ(IndexReindex(t, s), 0);
    ExpectInStep();
}

// A record whose old key is missing from an index (another handle rewrote it without
// the index open) is rewritten with success: its new key goes in, so the record is
// found under what it holds; later rewrites succeed too.
TEST_P(WholeWrites, ARewriteWhoseOldKeyIsMissingPutsTheNewKeyIn)
{
    int16_t status = 1;
    DbfTable* other = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(DbfGo(other, 9), 9);
    tktest::PutField(other, 0, "BEHIND");
    ASSERT_EQ(DbfWriteRec(other, 9), 0);
    DbfClose(other);

    for (const char* name : {"MMISSING", "MAGAIN"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(DbfGo(t, 9), 9);
        tktest::PutField(t, 0, name);
        EXPECT_EQ(DbfWriteRec(t, 9), 0);
        ASSERT_EQ(IndexSetCurrent(t, 0), 0);
        std::string key = std::string("L") + name;
        key.resize(11, ' ');
        EXPECT_EQ(DbfSeek(t, key.c_str()), TK_SEEK_FOUND);
        EXPECT_EQ(DbfRecno(t), 9);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeWrites, ::testing::Values(TK_INDEX_NDX, TK_INDEX_NTX),
                         [](const auto& info) {
                             return info.param == TK_INDEX_NTX ? "Ntx" : "Ndx";
                         });

}  // namespace
