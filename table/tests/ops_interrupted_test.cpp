// Operations cut short: a pack killed between its renames or in its reindex is finished
// by the next open of the table, which waits while the packing process still runs and
// refuses an intent file it cannot follow; the temporaries of killed operations go at
// the next exclusive open (or pack, or index create), those another process holds stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "dbf/temp_names.h"
#include "io_fault.h"
#include "ops/interrupted.h"
#include "ops_fixture.h"
#include "os/io_hook.h"
#include "os/share_lock.h"

namespace {

namespace fs = std::filesystem;
using opstest::Field;
using opstest::TempDir;
using Lines = std::vector<std::string>;

std::string TextOf(const std::string& id, size_t n)
{
    std::string text = id + ":";
    while (text.size() < n) text += char('a' + text.size() % 23);
    return text;
}

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Runs `body` in a child process; true when the child was killed by SIGKILL.
bool KilledInChild(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A process that holds `hold` until the object goes.
class OtherProcess {
public:
    explicit OtherProcess(const std::function<void()>& hold)
    {
        int ready[2], done[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(done), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            hold();
            char byte = 'R';
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(done[0], &byte, 1);  // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        done_ = done[1];
        char byte;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
    }
    ~OtherProcess()
    {
        ::close(done_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int done_ = -1;
};

class Interrupted : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override
    {
        DbfTable* t = tktest::CreateTable(
            path_, {Field("ID", 'C', 2), Field("NAME", 'C', 6), Field("NOTE", 'M', 10)},
            GetParam());
        ASSERT_NE(t, nullptr);
        // Four records, the first and third deleted, every memo naming its record.
        for (int i = 0; i < 4; ++i) {
            const std::string id = "R" + std::to_string(i + 1);
            DbfClearRecBuf(t);
            tktest::PutField(t, 0, id);
            tktest::PutField(t, 1, std::string("DCBA").substr(size_t(i), 1));
            ASSERT_EQ(DbfWriteRec(t, 0), 0);
            const std::string text = TextOf(id, size_t(100 + 400 * i));
            ASSERT_EQ(MemoWrite(t, 2, DbfRecno(t), text.c_str(), int16_t(text.size())),
                      int16_t(text.size()));
            if (i % 2 == 0) {
                ASSERT_EQ(DbfDelete(t, DbfRecno(t)), 0);
            }
        }
        ASSERT_GE(IndexCreate(t, (dir_ / "NAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
        ASSERT_GE(IndexCreate(t, (dir_ / "ID.NTX").c_str(), "ID", TK_INDEX_NTX), 0);
        ASSERT_EQ(DbfClose(t), 0);
        memoPath_ = dir_ / (GetParam() == TK_DB_FOXPRO ? "T.FPT" : "T.DBT");
    }

    // A pack in a child, killed by `when` (asked before each read, write or rename).
    bool PackKilledWhen(std::function<bool(const tk::os::IoRequest&)> when)
    {
        return KilledInChild([&] {
            int16_t status = 0;
            DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
            if (t == nullptr || IndexOpen(t, (dir_ / "NAME.NDX").c_str(), TK_INDEX_NDX) < 0 ||
                IndexOpen(t, (dir_ / "ID.NTX").c_str(), TK_INDEX_NTX) < 0)
                ::_exit(2);
            static std::function<bool(const tk::os::IoRequest&)> kill;
            kill = std::move(when);
            tk::os::SetIoHook(
                [](const tk::os::IoRequest& r, void*) {
                    if (kill(r)) ::kill(::getpid(), SIGKILL);
                    return 0;
                },
                nullptr);
            (void)DbfPackAndReindex(&t, 1);
        });
    }

    // The packed table as the next open gives it: live records with their memos and
    // each index's walk.
    Lines Packed(int16_t mode = TK_OPEN_EXCLUSIVE)
    {
        int16_t status = 0;
        DbfTable* t = DbfOpen(path_.c_str(), mode, &status);
        if (t == nullptr) return {"open fails " + std::to_string(status)};
        Lines out;
        std::vector<char> memo(32767);
        for (int32_t r = 1; r <= DbfReccount(t); ++r) {
            DbfGo(t, r);
            const std::string id = tktest::GetField(t, 0);
            const int16_t n = MemoRead(t, 2, r, memo.data(), int16_t(memo.size()));
            const bool own = n > 0 && std::string(memo.data(), size_t(n)) ==
                                          TextOf(id, size_t(100 + 400 * (id[1] - '1')));
            out.push_back(std::string(1, char(t->record[0])) + id + (own ? " own memo" : " WRONG"));
        }
        for (const char* index : {"NAME.NDX", "ID.NTX"}) {
            std::string walk = index;
            if (IndexOpen(t, (dir_ / index).c_str(), TK_INDEX_BY_NAME) < 0) {
                walk += " does not open";
            } else if (IndexTop(t) == 0) {
                do walk += " " + tktest::GetField(t, 0);
                while (IndexSkip(t, 1) == TK_SKIP_MOVED);
            }
            out.push_back(walk);
        }
        DbfClose(t);
        return out;
    }

    static Lines Expected()
    {
        return {" R2 own memo", " R4 own memo", "NAME.NDX R4 R2", "ID.NTX R2 R4"};
    }

    static std::string Files(const TempDir& dir)
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.insert(e.path().filename().string());
        std::string out;
        for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
        return out;
    }

    TempDir dir_;
    std::string path_ = dir_ / "T.DBF";
    std::string memoPath_;
};

// The kill points: right after the memo file took its new name (before the table's
// rename), and right after the table's rename (before the reindex writes anything).
TEST_P(Interrupted, APackKilledBetweenItsRenamesOrBeforeItsReindexIsFinishedByTheNextOpen)
{
    const std::string memoFiles =
        GetParam() == TK_DB_FOXPRO ? "ID.NTX NAME.NDX T.DBF T.FPT" : "ID.NTX NAME.NDX T.DBF T.DBT";
    for (int point = 0; point < 2; ++point) {
        SCOPED_TRACE(point == 0 ? "between the renames" : "before the reindex");
        SetUp();
        const ino_t memo = InodeOf(memoPath_), table = InodeOf(path_);
        ASSERT_TRUE(PackKilledWhen([&](const tk::os::IoRequest&) {
            return point == 0 ? InodeOf(memoPath_) != memo : InodeOf(path_) != table;
        }));
        EXPECT_EQ(Packed(), Expected());
        EXPECT_EQ(Files(dir_), memoFiles) << "nothing left of the pack";
        // The independent reader reads the packed table and its memos.
        EXPECT_EQ(opstest::RunTool(opstest::kPython + " -c \"from dbfread import DBF; print(" +
                                   "[(r['ID'], r['NOTE'][:3]) for r in DBF('" + path_ +
                                   "', char_decode_errors='replace')])\""),
                  "[('R2', 'R2:'), ('R4', 'R4:')]\n");
        TearDown();
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
    }
}

TEST_P(Interrupted, AnOpenRefusesWhileThePackingProcessStillHoldsItsIntent)
{
    const ino_t memo = InodeOf(memoPath_);
    ASSERT_TRUE(
        PackKilledWhen([&](const tk::os::IoRequest&) { return InodeOf(memoPath_) != memo; }));
    const std::string intent = tk::ops::IntentPath(path_);
    ASSERT_TRUE(fs::exists(intent));
    {
        // Another process holds the intent as the packing process would.
        OtherProcess other([&] {
            static tk::TempHold held;
            ASSERT_TRUE(held.Hold(intent).ok());
        });
        for (int16_t mode : {TK_OPEN_SHARED, TK_OPEN_EXCLUSIVE, TK_OPEN_READONLY}) {
            int16_t status = 0;
            EXPECT_EQ(DbfOpen(path_.c_str(), mode, &status), nullptr);
            EXPECT_EQ(status, TK_ERR_ACCESS);
        }
        EXPECT_TRUE(fs::exists(intent));
    }
    EXPECT_EQ(Packed(TK_OPEN_READONLY), Expected()) << "a read-only open finishes it too";
    EXPECT_FALSE(fs::exists(intent));
}

// An intent file whose text is damaged in any way is refused with -62 at every open,
// and nothing beside the table changes.
TEST_P(Interrupted, AnIntentThatCannotBeFollowedGivesItsOwnStatusAndChangesNothing)
{
    tk::ops::Intent intent;
    intent.op = tk::ops::Intent::Op::Pack;
    intent.tableTemp = "$$1.DBF";
    intent.tableNew = {1, 2};
    intent.indexes = {{0, "NAME.NDX", "NAME"}, {1, "ID.NTX", "ID"}};
    const std::string good = tk::ops::EncodeIntent(intent);
    tk::ops::Intent back;
    ASSERT_TRUE(tk::ops::DecodeIntent(good, &back).ok());
    EXPECT_EQ(back, intent);
    // A body with a right sum, so that only the named fault is left in it.
    auto summed = [](const std::string& body) {
        uint64_t hash = 14695981039346656037ULL;
        for (unsigned char c : body) hash = (hash ^ c) * 1099511628211ULL;
        char sum[40];
        std::snprintf(sum, sizeof sum, "sum %016llx\n", (unsigned long long)hash);
        return body + sum;
    };
    const std::string body = good.substr(0, good.rfind("sum "));
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = body;
        text.replace(text.find(from), from.size(), to);
        return summed(text);
    };
    ASSERT_EQ(summed(body), good);
    // A sort onto a table that had no memo file names no old one; a pack always does.
    tk::ops::Intent sort = intent;
    sort.op = tk::ops::Intent::Op::Sort;
    sort.indexes.clear();
    sort.memo = true;
    sort.memoTarget = "OUT.DBT";
    sort.hasMemoOld = false;
    sort.memoTemp = "$$1.DBT";
    sort.memoNew = {3, 4};
    const std::string sortText = tk::ops::EncodeIntent(sort);
    ASSERT_TRUE(tk::ops::DecodeIntent(sortText, &back).ok());
    EXPECT_EQ(back, sort);
    std::string packBody = sortText.substr(0, sortText.rfind("sum "));
    packBody.replace(packBody.find("op sort"), 7, "op pack");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a changed byte", std::string(good).replace(good.find("NAME.NDX"), 1, "M")},
        {"cut short", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"no sum", body},
        {"another version", edited("intent 1", "intent 2")},
        {"an unknown operation", edited("op pack", "op move")},
        {"a temporary in another directory", edited("$$1.DBF", "../$$1.DBF")},
        {"a table that is no temporary", edited("$$1.DBF", "T.DBF")},
        {"an index elsewhere", edited("0 NAME.NDX", "0 /tmp/NAME.NDX")},
        {"an index named ..", edited("0 NAME.NDX", "0 ..")},
        {"a control character", edited("NAME.NDX", "NA\tME.NDX")},
        {"an index of a third kind", edited("0 NAME.NDX", "2 NAME.NDX")},
        {"an index without its key", edited("index-key NAME\n", "")},
        {"an identity that is no number", edited("table-new 1 2", "table-new 1 x")},
        {"a line more", summed(body + "memo-target T.DBT\n")},
        {"a pack without the old memo file", summed(packBody)},
    };
    const std::vector<uint8_t> table = tktest::ReadBytes(path_);
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        tk::ops::Intent unused;
        EXPECT_EQ(tk::ops::DecodeIntent(text, &unused).code(), TK_ERR_UNFINISHED);
        std::ofstream(tk::ops::IntentPath(path_), std::ios::binary) << text;
        for (int16_t mode : {TK_OPEN_SHARED, TK_OPEN_EXCLUSIVE}) {
            int16_t status = 0;
            EXPECT_EQ(DbfOpen(path_.c_str(), mode, &status), nullptr);
            EXPECT_EQ(status, TK_ERR_UNFINISHED);
        }
        EXPECT_EQ(tktest::ReadBytes(path_), table);
        EXPECT_EQ(Files(dir_),
                  "ID.NTX NAME.NDX T.DBF T.DBF.intent " + fs::path(memoPath_).filename().string());
    }
}

// Temporaries of killed operations (a pack's table and memo file, an index creation's
// work file) go at the next exclusive open, pack or index create; those another process
// holds, and files that only look alike, stay.
TEST_P(Interrupted, TheTemporariesOfKilledOperationsGoThoseInUseStay)
{
    const std::vector<std::string> stale = {"$$3.DBF", "$$3.DBT", "$$7.fpt", "NAME.NDX.4242_0.tmp"};
    const std::vector<std::string> others = {"$$.DBF",   "$$3",          "$$3.DBF.bak",
                                             "x$$3.DBF", "NAME.NDX.tmp", "notes.4242_0.tmp"};
    for (const auto& name : stale) std::ofstream(dir_ / name) << "left";
    for (const auto& name : others) std::ofstream(dir_ / name) << "mine";
    std::ofstream(dir_ / "$$9.DBF") << "busy";
    std::ofstream(dir_ / "ID.NTX.77_1.tmp") << "busy";
    const std::string before = Files(dir_);
    {
        // A live pack holds its temporary; a live index creation its work file.
        OtherProcess other([&] {
            static tk::TempHold temp;
            ASSERT_TRUE(temp.Hold(dir_ / "$$9.DBF").ok());
            static tk::os::FileHandle work = ::open((dir_ / "ID.NTX.77_1.tmp").c_str(), O_RDWR);
            ASSERT_TRUE(tk::os::TakeShareLock(work, tk::os::Share::DenyReadWrite).ok());
        });
        int16_t status = 0;
        DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr);
        DbfClose(t);
        EXPECT_EQ(Files(dir_), before) << "a shared open removes nothing";
        t = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
        ASSERT_NE(t, nullptr);
        DbfClose(t);
        std::string expected = before;
        for (const auto& name : stale)
            expected.replace(expected.find(name + " "), name.size() + 1, "");
        EXPECT_EQ(Files(dir_), expected);
        // Nor does a pack or an index create touch what is held.
        ASSERT_EQ(DbfPack(path_.c_str(), 1), 0);
        t = DbfOpen(path_.c_str(), TK_OPEN_SHARED, &status);
        ASSERT_GE(IndexCreate(t, (dir_ / "ID.NTX").c_str(), "ID", TK_INDEX_NTX), 0);
        DbfClose(t);
        EXPECT_EQ(Files(dir_), expected);
    }
    // Once its process is gone the next pack and the next create remove them.
    std::ofstream(dir_ / "$$3.DBF") << "left";
    ASSERT_EQ(DbfPack(path_.c_str(), 0), 0);
    int16_t status = 0;
    DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_GE(IndexCreate(t, (dir_ / "ID.NTX").c_str(), "ID", TK_INDEX_NTX), 0);
    DbfClose(t);
    std::string left = "ID.NTX NAME.NDX T.DBF " + fs::path(memoPath_).filename().string();
    for (const auto& name : others) left += " " + name;
    std::set<std::string> sorted;
    std::istringstream words(left);
    for (std::string w; words >> w;) sorted.insert(w);
    left.clear();
    for (const std::string& n : sorted) left += (left.empty() ? "" : " ") + n;
    EXPECT_EQ(Files(dir_), left);
}

// A zap that fails before its count changes leaves the table and no intent; one that
// fails after it (here in the memo file's reset) holds no record already, and its
// intent has the next open finish the zap: the memo file emptied, the indexes too.
TEST_P(Interrupted, AFailedZapIsUndoneBeforeItsCountAndFinishedAfterIt)
{
    for (const bool afterCount : {false, true}) {
        SCOPED_TRACE(afterCount ? "failing in the memo file" : "failing at the count");
        SetUp();
        int16_t status = 0;
        DbfTable* t = DbfOpen(path_.c_str(), TK_OPEN_EXCLUSIVE, &status);
        ASSERT_NE(t, nullptr);
        ASSERT_GE(IndexOpen(t, (dir_ / "NAME.NDX").c_str(), TK_INDEX_NDX), 0);
        const std::vector<uint8_t> table = tktest::ReadBytes(path_);
        {
            tktest::IoFault fault(afterCount ? t->memoFile.get() : t->tableFile.get());
            fault.FailNth(tktest::IoFault::IoOp::Write, 1, ENOSPC);
            EXPECT_EQ(DbfZap(t), TK_ERR_FAILED);
        }
        EXPECT_EQ(fs::exists(tk::ops::IntentPath(path_)), afterCount);
        DbfClose(t);
        if (!afterCount) {
            EXPECT_EQ(tktest::ReadBytes(path_), table);
            continue;
        }
        t = DbfOpen(path_.c_str(), TK_OPEN_SHARED, &status);
        ASSERT_NE(t, nullptr) << status;
        EXPECT_EQ(DbfReccount(t), 0);
        EXPECT_FALSE(fs::exists(tk::ops::IntentPath(path_)));
        for (const char* index : {"NAME.NDX", "ID.NTX"}) {
            ASSERT_GE(IndexOpen(t, (dir_ / index).c_str(), TK_INDEX_BY_NAME), 0);
            EXPECT_NE(IndexTop(t), 0) << index << " has no key";
        }
        DbfClose(t);
        EXPECT_LT(fs::file_size(memoPath_), 1024u)
            << "the memo file of 2,800 bytes of texts is reset";
        TearDown();
        fs::remove_all(dir_.path());
        fs::create_directory(dir_.path());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Interrupted, testing::Values(TK_DB_DBASE4, TK_DB_FOXPRO),
                         [](const auto& info) {
                             return std::string(info.param == TK_DB_FOXPRO ? "FoxPro" : "Dbase4");
                         });

}  // namespace
