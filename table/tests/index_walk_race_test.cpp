// A walk in index order while other processes append: every walk runs to the end
// without a failure and meets every key that was in the index when it began, in
// order, once (keys appended meanwhile may show too).  Several appending processes
// and one walker, over both index kinds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "index/index_block.h"
#include "os/io_hook.h"
#include "os_fixture.h"
#include "table_fixture.h"

namespace {

constexpr int kInitial = 400;
constexpr int kAppenders = 4;
constexpr int kAppendsEach = 6000;
constexpr int kRounds = 2;  // workers 0 to 7 (9 marks the initial records)
// A long key: few keys a page, so that appends split pages often.
const char* const kKey = "NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME+NAME";

// Names spread over the whole key range, so that appends split pages everywhere, and
// unique: five letters, the worker (9 for the initial records), the number.
std::string NameOf(int worker, int i)
{
    uint32_t h = uint32_t(worker * 100003 + i) * 2654435761u;
    std::string name;
    for (int c = 0; c < 5; ++c, h /= 26) name += char('A' + h % 26);
    char number[8];
    std::snprintf(number, sizeof number, "%d%04d", worker, i);
    return name + number;
}

class WalkRace : public ::testing::TestWithParam<int16_t> {
public:
    void SetUp() override
    {
        DbfTable* t = tktest::CreateTable(path, tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < kInitial; ++i) tktest::AppendNamed(t, NameOf(9, i));
        ASSERT_EQ(IndexCreate(t, index.c_str(), kKey, GetParam()), 0);
        ASSERT_EQ(DbfClose(t), 0);
    }

    DbfTable* OpenIndexed() const
    {
        int16_t status = 1;
        DbfTable* t = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
        if (t != nullptr && IndexOpen(t, index.c_str(), GetParam()) != 0) {
            DbfClose(t);
            return nullptr;
        }
        return t;
    }

    tktest::TempDir dir;
    std::string path = dir / "walk.dbf";
    std::string index = dir / (GetParam() == TK_INDEX_NTX ? "NAME.NTX" : "NAME.NDX");
};

// One walk with DbfTop and DbfSkip: 0 when it met every initial name in strictly
// ascending order and ended at the bottom; else why it did not.
int WalkOnce(DbfTable* t, int* walked)
{
    if (DbfTop(t) != 0) return 20;
    std::string previous;
    int initial = 0;
    for (*walked = 0;; ++*walked) {
        const std::string name = tktest::GetField(t, 0);
        if (!previous.empty() && !(previous < name)) {
            std::fprintf(stderr, "out of order: %s after %s\n", name.c_str(), previous.c_str());
            return 21;
        }
        if (name[5] == '9') ++initial;
        previous = name;
        const int16_t moved = DbfSkip(t, 1);
        if (moved == TK_SKIP_BOTTOM) break;
        if (moved != TK_SKIP_MOVED) {
            std::fprintf(stderr, "skip %d after %d keys\n", int(moved), *walked + 1);
            return 22;
        }
    }
    if (initial != kInitial) {
        std::fprintf(stderr, "%d of %d initial keys met\n", initial, kInitial);
        return 23;
    }
    return 0;
}

// Rounds of appends by several processes, each round with a walker that walks again
// and again until the round's appends are in.
void RaceRound(const WalkRace& race, int round)
{
    const int32_t total = kInitial + (round + 1) * kAppenders * kAppendsEach;
    std::vector<std::unique_ptr<Child>> appenders;
    for (int w = 0; w < kAppenders; ++w)
        appenders.push_back(std::make_unique<Child>([&, w](Child& self) {
            DbfTable* t = race.OpenIndexed();
            if (t == nullptr) return 1;
            self.Ready();
            self.WaitForRelease();
            for (int i = 0; i < kAppendsEach; ++i) {
                DbfClearRecBuf(t);
                tktest::PutField(t, 0, NameOf(round * kAppenders + w, i));
                if (DbfWriteRec(t, 0) != 0) return 2;
            }
            return DbfClose(t) == 0 ? 0 : 3;
        }));
    Child walker([&](Child& self) {
        DbfTable* t = race.OpenIndexed();
        if (t == nullptr) return 1;
        self.Ready();
        self.WaitForRelease();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int walks = 0;
        for (;;) {
            const bool last = DbfReccount(t) == total;
            int walked = 0;
            if (const int failed = WalkOnce(t, &walked); failed != 0) {
                std::fprintf(stderr, "walk %d failed\n", walks + 1);
                return failed;
            }
            ++walks;
            if (last || std::chrono::steady_clock::now() > deadline) break;
            (void)DbfRefresh(t);
        }
        return walks > 1 && DbfClose(t) == 0 ? 0 : 4;
    });
    for (auto& a : appenders) ASSERT_TRUE(a->WaitReady());
    ASSERT_TRUE(walker.WaitReady());
    walker.Release();
    for (auto& a : appenders) a->Release();
    for (auto& a : appenders) EXPECT_EQ(a->Wait(), 0);
    EXPECT_EQ(walker.Wait(), 0);
}

TEST_P(WalkRace, AWalkWhileOthersAppendMeetsEveryKeyOnceInOrder)
{
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        RaceRound(*this, round);
    }
    DbfTable* t = OpenIndexed();
    ASSERT_NE(t, nullptr);
    int walked = 0;
    EXPECT_EQ(WalkOnce(t, &walked), 0);
    EXPECT_EQ(walked + 1, kInitial + kRounds * kAppenders * kAppendsEach);
    DbfClose(t);
}

// The same race with its window held open, in one process: a writer thread appends
// through a handle of its own (as another process would) and pauses after each page it
// writes into the index, so that the walker thread reads while the writer is part way
// through a change.  Every walk still meets every key it began with, in order, once.
TEST_P(WalkRace, AWriterPausedInsideItsChangesLeavesEveryWalkWhole)
{
    DbfTable* reader = OpenIndexed();
    DbfTable* writer = OpenIndexed();
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    struct Pause {
        tk::os::FileHandle written;
        static int Hook(const tk::os::IoRequest& r, void* context)
        {
            if (r.op == tk::os::IoOp::Write && r.file == static_cast<Pause*>(context)->written)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            return 0;
        }
    } pause{writer->indexes[0]->handle()};
    tk::os::SetIoHook(&Pause::Hook, &pause);
    std::atomic<bool> done{false};
    std::atomic<int> failed{0};
    std::thread appender([&] {
        for (int i = 0; i < 1500 && failed == 0; ++i) {
            DbfClearRecBuf(writer);
            tktest::PutField(writer, 0, NameOf(8, i));
            if (DbfWriteRec(writer, 0) != 0) failed = 1;
        }
        done = true;
    });
    int walks = 0;
    int walk = 0;
    while (!done && walk == 0) {
        int walked = 0;
        walk = WalkOnce(reader, &walked);
        ++walks;
    }
    appender.join();
    tk::os::SetIoHook(nullptr, nullptr);
    EXPECT_EQ(walk, 0) << "walk " << walks;
    EXPECT_EQ(failed, 0);
    EXPECT_GT(walks, 1);
    DbfClose(writer);
    DbfClose(reader);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WalkRace, ::testing::Values(TK_INDEX_NDX, TK_INDEX_NTX),
                         [](const auto& info) {
                             return info.param == TK_INDEX_NTX ? "Ntx" : "Ndx";
                         });

}  // namespace
