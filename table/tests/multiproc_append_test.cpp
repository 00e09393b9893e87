// Appends racing locked edits and a reindex in other processes, with indexes open:
// a new record is never reached before its bytes, an editor who locks it waits for
// its keys, and every index lists each record once under the key it holds (checked
// with the engine's walk and with Perl's XBase::Index listing of the files).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io_fault.h"
#include "os_fixture.h"
#include "table_fixture.h"
#include "xbase_dump.h"

namespace {

using Rows = std::vector<std::pair<std::string, int32_t>>;

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

constexpr int kWorkers = 5;
constexpr int kStepsEach = 60;

// Every race runs with an .NDX and with an .NTX index.
class AppendRaces : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override
    {
        DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        for (int i = 1; i <= 3; ++i) tktest::AppendNamed(t, "OLD" + std::to_string(i));
        ASSERT_EQ(IndexCreate(t, (dir / "NAME").c_str(), "NAME", GetParam()), 0);
        ASSERT_EQ(DbfClose(t), 0);
    }
    std::string IndexFile() const
    {
        return dir / (GetParam() == TK_INDEX_NTX ? "NAME.Ntx" : "NAME.Ndx");
    }

    // A handle of the table with the NAME index open, or null.
    DbfTable* OpenIndexed(int16_t mode = TK_OPEN_SHARED) const
    {
        int16_t status = 1;
        DbfTable* t = DbfOpen(path.c_str(), mode, &status);
        if (t == nullptr) return nullptr;
        if (IndexOpen(t, IndexFile().c_str(), GetParam()) != 0) {
            DbfClose(t);
            return nullptr;
        }
        return t;
    }

    // Each record exactly once under its name, in the engine's walk and in Perl's.
    void ExpectIndexMatchesRecords()
    {
        DbfTable* t = OpenIndexed(TK_OPEN_READONLY);
        ASSERT_NE(t, nullptr);
        Rows fromRecords;
        for (int32_t r = 1; r <= DbfReccount(t); ++r) {
            ASSERT_EQ(DbfGo(t, r), r);
            fromRecords.emplace_back(Trim(tktest::GetField(t, 0)), r);
        }
        std::sort(fromRecords.begin(), fromRecords.end());
        Rows walked;
        ASSERT_EQ(IndexSetCurrent(t, 0), 0);
        if (IndexTop(t) == 0) {
            do walked.emplace_back(Trim(tktest::GetField(t, 0)), DbfRecno(t));
            while (IndexSkip(t, 1) == TK_SKIP_MOVED && walked.size() <= fromRecords.size());
        }
        EXPECT_EQ(walked, fromRecords);
        DbfClose(t);
        if (tktest::HaveXBase()) {
            EXPECT_EQ(tktest::Dump(IndexFile(), GetParam() == TK_INDEX_NTX ? "type => \"C\"" : ""),
                      fromRecords);
        }
    }

    // One worker: appends, and edits under the record lock (re-read, new key, rewrite)
    // of older records and of the newest ones, which others may be appending just then.
    int EditAndAppend(int worker) const
    {
        DbfTable* t = OpenIndexed();
        if (t == nullptr) return 10;
        std::mt19937 rng(unsigned(worker) * 7919u + 1u);
        for (int i = 0; i < kStepsEach; ++i) {
            char name[11];
            if (rng() % 5 < 2) {
                std::snprintf(name, sizeof name, "A%d-%d", worker, i);
                DbfClearRecBuf(t);
                tktest::PutField(t, 0, name);
                if (DbfWriteRec(t, 0) != 0) return 11;
                continue;
            }
            if (DbfRefresh(t) != 0 && DbfReccount(t) < 1) return 12;
            const int32_t count = DbfReccount(t);
            const int32_t r = rng() % 2 ? std::max(1, count - int32_t(rng() % 3))
                                        : int32_t(1 + rng() % uint32_t(count));
            if (DbfLock(t, r) != 0) continue;  // held elsewhere past the time-out
            if (DbfGo(t, r) != r) return 13;
            std::snprintf(name, sizeof name, "E%d-%d", worker, i);
            tktest::PutField(t, 0, name);
            if (DbfWriteRec(t, r) != 0) return 14;
            if (DbfUnlock(t, r) != 0) return 15;
        }
        return DbfClose(t) == 0 ? 0 : 16;
    }

    tktest::TempDir dir;
    std::string path = dir / "race.dbf";
};

// Pauses the appender at its first transfer after the new count was written: the
// record is counted, its keys are not in yet.
struct PauseAfterCount {
    Child* self;
    tk::os::FileHandle table;
    bool counted = false;
    bool paused = false;

    static int Hook(const tk::os::IoRequest& r, void* context)
    {
        auto* p = static_cast<PauseAfterCount*>(context);
        if (p->counted && !p->paused) {
            p->paused = true;
            p->self->Ready();
            p->self->WaitForRelease();
        }
        if (r.file == p->table && r.op == tk::os::IoOp::Write && r.offset == 0) p->counted = true;
        return 0;
    }
};

TEST_P(AppendRaces, AnEditorWhoLocksANewRecordFindsItsBytesAndWaitsForItsKeys)
{
    Child appender([&](Child& self) {
        DbfTable* t = OpenIndexed();
        if (t == nullptr) return 1;
        PauseAfterCount pause{&self, t->tableFile.get()};
        tk::os::SetIoHook(&PauseAfterCount::Hook, &pause);
        DbfClearRecBuf(t);
        tktest::PutField(t, 0, "NEW");
        const int16_t written = DbfWriteRec(t, 0);
        tk::os::SetIoHook(nullptr, nullptr);
        if (!pause.paused) return 2;
        return written == 0 && DbfClose(t) == 0 ? 0 : 3;
    });
    ASSERT_TRUE(appender.WaitReady());

    DbfTable* editor = OpenIndexed();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(DbfRefresh(editor), 0);
    ASSERT_EQ(DbfReccount(editor), 4);
    ASSERT_EQ(DbfGo(editor, 4), 4);
    EXPECT_EQ(Trim(tktest::GetField(editor, 0)), "NEW") << "the record's bytes precede its count";
    const std::vector<uint8_t> bytes = tktest::ReadBytes(path);
    EXPECT_EQ(bytes.back(), 0x1A);
    EXPECT_EQ(DbfLock(editor, 4), -1) << "the appender holds the new record until its keys are in";
    EXPECT_EQ(DbfLock(editor, 3), 0) << "older records stay free";

    appender.Release();
    ASSERT_EQ(appender.Wait(), 0);
    ASSERT_EQ(DbfLock(editor, 4), 0);
    ASSERT_EQ(DbfGo(editor, 4), 4);
    tktest::PutField(editor, 0, "EDITED");
    EXPECT_EQ(DbfWriteRec(editor, 4), 0);
    EXPECT_EQ(DbfUnlock(editor, 4), 0);
    ASSERT_EQ(DbfClose(editor), 0);
    ExpectIndexMatchesRecords();
}

TEST_P(AppendRaces, LockedEditsOfOldAndNewRecordsWhileOthersAppend)
{
    std::vector<std::unique_ptr<Child>> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.push_back(std::make_unique<Child>([&, w](Child&) { return EditAndAppend(w); }));
    for (auto& w : workers) EXPECT_EQ(w->Wait(), 0);
    ExpectIndexMatchesRecords();
}

TEST_P(AppendRaces, AReindexUnderTheFileLockWhileAnotherProcessAppends)
{
    Child appender([&](Child&) {
        DbfTable* t = OpenIndexed();
        if (t == nullptr) return 1;
        for (int i = 0; i < 200; ++i) {
            DbfClearRecBuf(t);
            tktest::PutField(t, 0, "N" + std::to_string(i));
            if (DbfWriteRec(t, 0) != 0) return 2;
        }
        return DbfClose(t) == 0 ? 0 : 3;
    });
    Child reindexer([&](Child&) {
        DbfTable* t = OpenIndexed();
        if (t == nullptr) return 1;
        for (int i = 0; i < 8; ++i) {
            if (DbfLock(t, 0) != 0) continue;
            if (IndexReindex(t, 0) != 0) return 2;
            if (DbfUnlock(t, 0) != 0) return 3;
        }
        return DbfClose(t) == 0 ? 0 : 4;
    });
    EXPECT_EQ(appender.Wait(), 0);
    EXPECT_EQ(reindexer.Wait(), 0);
    ExpectIndexMatchesRecords();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AppendRaces, ::testing::Values(TK_INDEX_NDX, TK_INDEX_NTX),
                         [](const auto& info) {
                             return info.param == TK_INDEX_NTX ? "Ntx" : "Ndx";
                         });

}  // namespace
