// Killing an operation at every point: a child process runs one operation on a small
// table with memos (dBASE IV and FoxPro) and an .NDX and an .NTX index open, and is
// killed right after its N-th file-changing call (every rename, link, unlink, truncate,
// sync and data write; see crash_shim.h), for N from 1 until the operation runs to its
// end.  After each kill the next open of the table (which finishes an interrupted
// operation) must show the state before the operation or the one after it, nothing
// between: every record, every memo its record's own text, every index listing every
// record in key order, no file left over, and once the child has been told a step
// succeeded, that step's result.  One state per operation is read by python3-dbfread too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "crash_shim.h"
#include "ops_fixture.h"

namespace {

namespace fs = std::filesystem;
using opstest::Field;
using opstest::TempDir;

constexpr int kId = 0, kName = 1, kNumber = 2, kNote = 3;

// A memo text that says whose it is: the record's id, a version and filler.
std::string Text(const std::string& id, int version, size_t length)
{
    std::string text = id + ":" + std::to_string(version) + ":";
    while (text.size() < length) text += char('a' + (text.size() * 7 + size_t(version)) % 26);
    return text.substr(0, std::max(length, id.size() + 3));
}

struct Row {
    const char* id;
    const char* name;
    const char* number;
    size_t memo;  // 0: none
    bool deleted;
};
const Row kRows[] = {{"R1", "ERIC", "5", 20, false}, {"R2", "BETH", "2", 700, true},
                     {"R3", "FRED", "6", 0, false},  {"R4", "ANNA", "1", 1500, false},
                     {"R5", "DORA", "4", 90, true},  {"R6", "CARL", "3", 300, false}};

std::string Trim(std::string text)
{
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

void Put(DbfTable* t, int field, const std::string& text)
{
    tktest::PutField(t, field, text);
}

// NAME.NDX on NAME and NUM.NTX on N, and the field each key is.
const std::map<std::string, int> kKeyField = {
    {"NAME.NDX", kName}, {"NUM.NTX", kNumber}, {"NEW.NDX", kNumber}, {"NEW.NTX", kName}};

int IndexKindOf(const std::string& name)
{
    return name.ends_with(".NTX") ? TK_INDEX_NTX : 0;
}

void MakeFixture(const std::string& dir, int16_t kind)
{
    DbfTable* t = tktest::CreateTable(
        dir + "/T.DBF",
        {Field("ID", 'C', 2), Field("NAME", 'C', 8), Field("N", 'N', 4), Field("NOTE", 'M', 10)},
        kind);
    ASSERT_NE(t, nullptr);
    for (const Row& row : kRows) {
        DbfClearRecBuf(t);
        Put(t, kId, row.id);
        Put(t, kName, row.name);
        tktest::PutField(t, kNumber, std::string(4 - std::strlen(row.number), ' ') + row.number);
        ASSERT_EQ(DbfWriteRec(t, 0), 0);
        if (row.memo > 0) {
            const std::string text = Text(row.id, 1, row.memo);
            ASSERT_EQ(MemoWrite(t, kNote, DbfRecno(t), text.c_str(), int16_t(text.size())),
                      int16_t(text.size()));
        }
        if (row.deleted) {
            ASSERT_EQ(DbfDelete(t, DbfRecno(t)), 0);
        }
    }
    ASSERT_GE(IndexCreate(t, (dir + "/NAME.NDX").c_str(), "NAME", TK_INDEX_NDX), 0);
    ASSERT_GE(IndexCreate(t, (dir + "/NUM.NTX").c_str(), "N", TK_INDEX_NTX), 0);
    ASSERT_EQ(DbfClose(t), 0);
}

// The records of a table as text, each memo checked to be one its record was given.
std::string RecordsText(DbfTable* t)
{
    std::string out = "records " + std::to_string(DbfReccount(t)) + "\n";
    std::vector<char> memo(32767);
    for (int32_t r = 1; r <= DbfReccount(t); ++r) {
        if (DbfGo(t, r) != r) return out + "record " + std::to_string(r) + " unreadable\n";
        const std::string id = Trim(tktest::GetField(t, kId));
        const int16_t length = MemoRead(t, kNote, r, memo.data(), int16_t(memo.size()));
        const std::string text = length > 0 ? std::string(memo.data(), size_t(length)) : "";
        out += std::string(1, char(t->record[0])) + id + "|" + tktest::GetField(t, kName) + "|" +
               tktest::GetField(t, kNumber) + "|";
        if (length == 0)
            out += "no memo";
        else if (length > 0 && text == Text(id, 1, text.size()))
            out += "memo 1 of " + std::to_string(length);
        else if (length > 0 && text == Text(id, 2, text.size()))
            out += "memo 2 of " + std::to_string(length);
        else
            out += std::to_string(length) + " " + text.substr(0, 20) + " <- NOT THE RECORD'S MEMO";
        out += "\n";
    }
    return out;
}

// The walk of one index: every record once, in key order, or what is wrong.
std::string IndexText(DbfTable* t, const std::string& path, const std::string& name)
{
    const int16_t slot = IndexOpen(t, path.c_str(), IndexKind(IndexKindOf(name)));
    if (slot < 0) return name + " does not open: " + std::to_string(slot) + "\n";
    std::vector<int32_t> walk;
    if (IndexTop(t) == 0) {
        walk.push_back(DbfRecno(t));
        for (int guard = 0; IndexSkip(t, 1) == TK_SKIP_MOVED && guard < 1000; ++guard)
            walk.push_back(DbfRecno(t));
    }
    std::string out = name + ":";
    for (int32_t r : walk) out += " " + std::to_string(r);
    std::vector<int32_t> sorted = walk;
    std::sort(sorted.begin(), sorted.end());
    bool sound = int32_t(sorted.size()) == DbfReccount(t);
    for (size_t i = 0; sound && i < sorted.size(); ++i) sound = sorted[i] == int32_t(i + 1);
    const int field = kKeyField.at(name);
    std::string last;
    for (int32_t r : walk) {
        DbfGo(t, r);
        const std::string key = tktest::GetField(t, field);
        if (key < last) sound = false;
        last = key;
    }
    (void)IndexClose(t, slot);
    return out + (sound ? "\n" : " <- DOES NOT LIST THE TABLE IN KEY ORDER\n");
}

// What the files of `dir` hold, as the next open of the table sees them.
std::string State(const std::string& dir)
{
    std::string out;
    int16_t status = 0;
    // The sort's destination first: its open finishes a sort killed between its renames.
    std::string sortedText;
    if (DbfTable* sorted = DbfOpen((dir + "/SORTED.DBF").c_str(), TK_OPEN_READONLY, &status)) {
        sortedText = "SORTED.DBF " + RecordsText(sorted);
        DbfClose(sorted);
    } else {
        sortedText = "SORTED.DBF does not open: " + std::to_string(status) + "\n";
    }
    DbfTable* t = DbfOpen((dir + "/T.DBF").c_str(), TK_OPEN_EXCLUSIVE, &status);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    for (const std::string& name : names) out += name + " ";
    out += "\n";
    if (t == nullptr) return out + "open fails: " + std::to_string(status) + "\n";
    out += RecordsText(t);
    for (const std::string& name : names)
        if (kKeyField.count(name)) out += IndexText(t, dir + "/" + name, name);
    DbfClose(t);
    if (names.count("SORTED.DBF")) out += sortedText;
    return out;
}

// python3-dbfread: each record's flag and id, and whether its memo is its own.
const char kDbfreadCheck[] = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], ignore_missing_memofile=False, char_decode_errors='replace')
out = []
for flag, records in ((' ', t.records), ('*', t.deleted)):
    for r in records:
        id = (r['ID'] or '').strip()
        note = r['NOTE'] or ''
        out.append(flag + id + (' ok' if note == '' or note.startswith(id + ':') else ' BAD'))
print(' '.join(sorted(out)))
)";

std::string EngineCheck(const std::string& dir)
{
    int16_t status = 0;
    DbfTable* t = DbfOpen((dir + "/T.DBF").c_str(), TK_OPEN_READONLY, &status);
    if (t == nullptr) return "open fails";
    std::vector<std::string> out;
    std::vector<char> memo(32767);
    for (int32_t r = 1; r <= DbfReccount(t); ++r) {
        DbfGo(t, r);
        const std::string id = Trim(tktest::GetField(t, kId));
        const int16_t length = MemoRead(t, kNote, r, memo.data(), int16_t(memo.size()));
        const bool own =
            length == 0 ||
            std::string(memo.data(), size_t(std::max<int16_t>(length, 0))).starts_with(id + ":");
        out.push_back(std::string(1, char(t->record[0])) + id + (own ? " ok" : " BAD"));
    }
    DbfClose(t);
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const std::string& line : out) joined += (joined.empty() ? "" : " ") + line;
    return joined + "\n";
}

// One step of an operation on the open table (which a pack may replace): 0 on success.
using Step = std::function<int(DbfTable*& t, const std::string& dir)>;

struct Operation {
    const char* name;
    int16_t openMode;
    std::vector<Step> steps;
    // Why this operation is not yet sound at every point, or nullptr.
    const char* pending = nullptr;
    int16_t pendingKind = -1;  // the kind it concerns (-1: both)
    // A killed run may leave a new record's bytes past the record count, where a reader
    // that reads to the end of the file (python3-dbfread does) finds one record more.
    bool bytesPastCount = false;
    bool changes = true;  // false: the state after is the state before (a reindex)
};

int Rewrite(DbfTable* t, int32_t record, const char* name, const char* number)
{
    if (DbfGo(t, record) != record) return -1;
    Put(t, kName, name);
    tktest::PutField(t, kNumber, number);
    return DbfWriteRec(t, record);
}

int WriteMemo(DbfTable* t, int32_t record, const std::string& text)
{
    return MemoWrite(t, kNote, record, text.c_str(), int16_t(text.size())) == int16_t(text.size())
               ? 0
               : -1;
}

// The record is written before its keys change, and nothing at the next open knows
// that a kill fell between the two: the indexes then miss the record (or keep its old
// key) until a reindex.
const char kKeysAfterRecord[] =
    "a kill between a record's write and its key changes leaves the indexes behind";

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        {"append",
         TK_OPEN_SHARED,
         {[](DbfTable*& t, const std::string&) {
             DbfClearRecBuf(t);
             Put(t, kId, "R7");
             Put(t, kName, "BART");
             tktest::PutField(t, kNumber, "   9");
             return int(DbfWriteRec(t, 0));
         }},
         kKeysAfterRecord,
         -1,
         true},
        {"rewrite",
         TK_OPEN_SHARED,
         {[](DbfTable*& t, const std::string&) { return Rewrite(t, 4, "ZOE", "  12"); }},
         kKeysAfterRecord},
        {"memo write", TK_OPEN_SHARED, {[](DbfTable*& t, const std::string&) {
             return WriteMemo(t, 3, Text("R3", 2, 900));
         }}},
        {"memo rewrite", TK_OPEN_SHARED, {[](DbfTable*& t, const std::string&) {
             return WriteMemo(t, 6, Text("R6", 2, 400));
         }}},
        {"memo rewrite longer", TK_OPEN_SHARED, {[](DbfTable*& t, const std::string&) {
             return WriteMemo(t, 1, Text("R1", 2, 2000));
         }}},
        {"pack with memos", TK_OPEN_EXCLUSIVE, {[](DbfTable*& t, const std::string&) {
             return int(DbfPackAndReindex(&t, 1));
         }}},
        {"pack", TK_OPEN_EXCLUSIVE, {[](DbfTable*& t, const std::string&) {
             return int(DbfPackAndReindex(&t, 0));
         }}},
        {"zap", TK_OPEN_EXCLUSIVE, {[](DbfTable*& t, const std::string&) {
             return int(DbfZap(t));
         }}},
        // Onto a new table, then over it (its memo file) in another order.
        {"sort",
         TK_OPEN_EXCLUSIVE,
         {[](DbfTable*& t, const std::string& dir) {
              const int16_t fields[] = {kName};
              return int(DbfSort(t, (dir + "/SORTED.DBF").c_str(), fields, 1, nullptr));
          },
          [](DbfTable*& t, const std::string& dir) {
              const int16_t fields[] = {kNumber};
              const int16_t descending[] = {1};
              DbfGo(t, 1);
              return int(DbfSort(t, (dir + "/SORTED.DBF").c_str(), fields, 1, descending));
          }}},
        {"reindex",
         TK_OPEN_SHARED,
         {[](DbfTable*& t, const std::string&) { return int(IndexReindex(t, 0)); },
          [](DbfTable*& t, const std::string&) { return int(IndexReindex(t, 1)); }},
         nullptr,
         -1,
         false,
         false},
        {"index create",
         TK_OPEN_SHARED,
         {[](DbfTable*& t, const std::string& dir) {
              return IndexCreate(t, (dir + "/NEW.NDX").c_str(), "N", TK_INDEX_NDX) >= 0 ? 0 : -1;
          },
          [](DbfTable*& t, const std::string& dir) {
              return IndexCreate(t, (dir + "/NEW.NTX").c_str(), "NAME", TK_INDEX_NTX) >= 0 ? 0 : -1;
          }}},
    };
    return operations;
}

// Copies every file of `from` into the emptied directory `to`.
void Restore(const std::string& from, const std::string& to)
{
    fs::remove_all(to);
    fs::create_directory(to);
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), to + "/" + entry.path().filename().string());
}

struct ChildRun {
    bool killed = false;
    int exitCode = 0;
    int acknowledged = 0;  // steps the child was told had succeeded
};

// Runs the operation in a child on the files of `dir`, killed after `killAt` calls
// (0: never), with the first `steps` steps.
ChildRun RunChild(const Operation& op, const std::string& dir, long killAt, size_t steps)
{
    int acks[2];
    if (::pipe(acks) != 0) return {false, 99, 0};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(acks[0]);
        int16_t status = 0;
        DbfTable* t = DbfOpen((dir + "/T.DBF").c_str(), op.openMode, &status);
        if (t == nullptr || IndexOpen(t, (dir + "/NAME.NDX").c_str(), TK_INDEX_NDX) < 0 ||
            IndexOpen(t, (dir + "/NUM.NTX").c_str(), TK_INDEX_NTX) < 0)
            ::_exit(90);
        if (killAt > 0) crashshim::Arm(killAt);
        for (size_t s = 0; s < steps; ++s) {
            if (op.steps[s](t, dir) != 0) ::_exit(int(10 + s));
            if (::write(acks[1], "A", 1) != 1) ::_exit(91);
        }
        if (t != nullptr && DbfClose(t) != 0) ::_exit(92);
        crashshim::Disarm();
        ::_exit(0);
    }
    ::close(acks[1]);
    ChildRun run;
    char byte;
    while (::read(acks[0], &byte, 1) == 1) ++run.acknowledged;
    ::close(acks[0]);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    run.killed = WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL;
    run.exitCode = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    return run;
}

struct Case {
    int16_t kind;
    size_t op;
};

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = std::string(info.param.kind == TK_DB_DBASE4 ? "Db4_" : "Fox_") +
                       Operations()[info.param.op].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (int16_t kind : {TK_DB_DBASE4, TK_DB_FOXPRO})
        for (size_t op = 0; op < Operations().size(); ++op) cases.push_back({kind, op});
    return cases;
}

class CrashPoint : public testing::TestWithParam<Case> {};

TEST_P(CrashPoint, EveryKillLeavesTheStateBeforeOrAfter)
{
    const Operation& op = Operations()[GetParam().op];
    // CRASH_POINT_PENDING=1 in the environment runs these too.
    if (op.pending != nullptr && (op.pendingKind < 0 || op.pendingKind == GetParam().kind) &&
        std::getenv("CRASH_POINT_PENDING") == nullptr)
        GTEST_SKIP() << "not yet sound at every point: " << op.pending;
    TempDir temp;
    const std::string fixture = temp / "fixture", work = temp / "work";
    fs::create_directory(fixture);
    MakeFixture(fixture, GetParam().kind);
    if (HasFatalFailure()) return;

    // The states the files may show: before the operation and after each step.
    std::vector<std::string> states;
    for (size_t steps = 0; steps <= op.steps.size(); ++steps) {
        Restore(fixture, work);
        if (steps > 0) {
            const ChildRun run = RunChild(op, work, 0, steps);
            ASSERT_EQ(run.exitCode, 0) << "the operation fails on its own";
        }
        states.push_back(State(work));
        ASSERT_EQ(states.back().find("<-"), std::string::npos) << states.back();
    }
    if (op.changes) {
        ASSERT_NE(states.front(), states.back()) << "the operation changes nothing";
    }

    long kills = 0;
    for (long n = 1;; ++n) {
        Restore(fixture, work);
        const ChildRun run = RunChild(op, work, n, op.steps.size());
        if (!run.killed) {
            ASSERT_EQ(run.exitCode, 0) << "call " << n;
            EXPECT_EQ(State(work), states.back()) << "the uninterrupted run";
            break;
        }
        ++kills;
        const std::string state = State(work);
        const size_t done = size_t(run.acknowledged);
        const bool allowed =
            state == states[done] || (done + 1 < states.size() && state == states[done + 1]);
        EXPECT_TRUE(allowed) << op.name << " killed after call " << n << ", " << done
                             << " steps acknowledged:\n"
                             << state << "before:\n"
                             << states[done] << "after:\n"
                             << states[std::min(done + 1, states.size() - 1)];
        if (!allowed) break;
        if (!op.bytesPastCount && (n == 1 || n % 7 == 0)) {
            // The independent reader agrees with the engine on what the next open left.
            EXPECT_EQ(opstest::RunTool(opstest::kPython + " " +
                                       opstest::WriteScript(temp, "check.py", kDbfreadCheck) +
                                       " '" + work + "/T.DBF'"),
                      EngineCheck(work))
                << "killed after call " << n;
        }
    }
    EXPECT_GT(kills, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashPoint, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
