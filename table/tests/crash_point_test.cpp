// Killing an operation at every point: a child process runs one operation on a small
// table with memos (dBASE IV and FoxPro) and an .NDX and an .NTX index open, and is
// killed right after its N-th file-changing call (every rename, link, unlink, truncate,
// sync and data write; see crash_shim.h), for N from 1 until the operation runs to its
// end.  After each kill the next open of the table (which finishes an interrupted
// operation) must show the state before the operation or the one after it, nothing
// between: every record, every memo its record's own text, every index listing every
// record in key order, no file left over, and once the child has been told a step
// succeeded, that step's result.  One state per operation is read by python3-dbfread too.
// Every index file is a whole tree at every point.
//
// Where a reindex is still needed: an append or a rewrite writes the record (and an
// append its count) before it changes the keys, and nothing on disk records that the
// keys are due.  A kill between the record's write and its last key change leaves the
// table as after and an index as before (without the new record, or with the record's
// old key, or without the record at all between the removal of its old key and the
// insertion of its new one).  Such an index is a sound tree but behind its table: the
// sweep allows it only at that run of kill points, checks that IndexReindex then makes
// it list the table exactly, and prints the run ("[ REINDEX  ]").
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "crash_shim.h"
#include "ops_fixture.h"
#include "table_api/index_engines.h"

namespace {

namespace fs = std::filesystem;
using opstest::Field;
using opstest::TempDir;

constexpr int kId = 0, kName = 1, kNumber = 2, kNote = 3;
constexpr int kMaxWalk = 100000;
// Enough records for each index to be larger than one piece of a reindex's copy.
constexpr int32_t kLargeRecords = 24000;
// Records enough to fill the .NDX page the appended name goes to.
constexpr int32_t kSplitRecords = 25;
constexpr size_t kShownWalk = 40;  // a longer walk is shown by its length
// What a state says of an index that is not the table's.
constexpr char kNotListed[] = " <- DOES NOT LIST THE TABLE IN KEY ORDER";
constexpr char kTorn[] = " <- NOT A WHOLE TREE";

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

// With `more` records beside those of kRows: names and numbers in no order, no memo.
void MakeFixture(const std::string& dir, int16_t kind, int32_t more)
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
    // Keys put in one by one: pages as a rebuild would not lay them out.
    for (int32_t i = 0; i < more; ++i) {
        DbfClearRecBuf(t);
        const int32_t mixed = int32_t((int64_t(i) * 7919) % more);
        char name[16], number[16];
        std::snprintf(name, sizeof name, "X%07d", int(mixed));
        std::snprintf(number, sizeof number, "%4d", int(mixed % 10000));
        Put(t, kId, "XX");
        Put(t, kName, name);
        tktest::PutField(t, kNumber, number);
        ASSERT_EQ(DbfWriteRec(t, 0), 0);
    }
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

// Whether the file of slot `slot` is a whole tree (every page reachable once, keys in
// order within their separators) holding `keys` keys.
bool SoundTree(DbfTable* t, int16_t slot, size_t keys)
{
    tk::index::IndexEngine& engine = *t->indexes[slot]->engine;
    if (t->indexes[slot]->kind == TK_INDEX_NTX) {
        tk::ntx::TreeStats stats;
        return static_cast<tk::ntx::NtxEngine&>(engine).tree().Check(&stats).ok() &&
               stats.keys == keys;
    }
    tk::ndx::TreeStats stats;
    return static_cast<tk::ndx::NdxEngine&>(engine).tree().Check(&stats).ok() && stats.keys == keys;
}

// The walk of one index: every record once, in key order, or what is wrong.
std::string IndexText(DbfTable* t, const std::string& path, const std::string& name)
{
    const int16_t slot = IndexOpen(t, path.c_str(), IndexKind(IndexKindOf(name)));
    if (slot < 0) return name + " does not open: " + std::to_string(slot) + "\n";
    std::vector<int32_t> walk;
    if (IndexTop(t) == 0) {
        walk.push_back(DbfRecno(t));
        for (int guard = 0; IndexSkip(t, 1) == TK_SKIP_MOVED && guard < kMaxWalk; ++guard)
            walk.push_back(DbfRecno(t));
    }
    std::string out = name + ":";
    if (walk.size() <= kShownWalk)
        for (int32_t r : walk) out += " " + std::to_string(r);
    else
        out += " " + std::to_string(walk.size()) + " keys";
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
    const bool whole = SoundTree(t, slot, walk.size());
    (void)IndexClose(t, slot);
    if (!whole) return out + kTorn + "\n";
    return out + (sound ? "\n" : std::string(kNotListed) + "\n");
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
    const auto list = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    };
    const std::set<std::string> names = list();
    std::string indexes;
    if (t != nullptr) {
        out += RecordsText(t);
        for (const std::string& name : names)
            if (kKeyField.count(name)) indexes += IndexText(t, dir + "/" + name, name);
        DbfClose(t);
    }
    // The files as the opens of the table and its indexes left them.
    std::string files;
    for (const std::string& name : list()) files += name + " ";
    out = files + "\n" + out;
    if (t == nullptr) return out + "open fails: " + std::to_string(status) + "\n";
    out += indexes;
    if (names.count("SORTED.DBF")) out += sortedText;
    return out;
}

// A state's lines apart: the table's (every line but the indexes') and each index's
// walk, without what is said of it.
struct StateParts {
    std::string table;
    std::map<std::string, std::string> walks;
    bool torn = false;
};

StateParts Split(const std::string& state)
{
    StateParts parts;
    size_t at = 0;
    while (at < state.size()) {
        size_t end = state.find('\n', at);
        if (end == std::string::npos) end = state.size();
        std::string line = state.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos || !kKeyField.count(line.substr(0, colon))) {
            parts.table += line + "\n";
            continue;
        }
        if (line.find(kTorn) != std::string::npos) parts.torn = true;
        std::string walk = line.substr(colon + 1);
        if (const size_t said = walk.find(" <-"); said != std::string::npos) walk.resize(said);
        parts.walks[line.substr(0, colon)] = walk;
    }
    return parts;
}

// `walk` (" 4 2 6") without the record `record`.
std::string Without(const std::string& walk, int32_t record)
{
    std::string out;
    const std::string drop = std::to_string(record);
    size_t at = 0;
    while (at < walk.size()) {
        const size_t from = at + 1;
        size_t end = walk.find(' ', from);
        if (end == std::string::npos) end = walk.size();
        if (walk.substr(from, end - from) != drop) out += walk.substr(at, end - at);
        at = end;
    }
    return out;
}

// True when `state` is the table as `after` with each index whole and as `before`,
// as `before` without `record`, or as `after`: the indexes behind the table.
bool IndexesBehind(const std::string& state, const std::string& before, const std::string& after,
                   int32_t record)
{
    const StateParts now = Split(state), old = Split(before), done = Split(after);
    if (now.torn || now.table != done.table || now.walks.size() != done.walks.size()) return false;
    for (const auto& [name, walk] : now.walks) {
        if (!old.walks.count(name) || !done.walks.count(name)) return false;
        const std::string& was = old.walks.at(name);
        if (walk != was && walk != Without(was, record) && walk != done.walks.at(name))
            return false;
    }
    return true;
}

// The state after every index of `dir` is rebuilt with IndexReindex.
std::string Reindexed(const std::string& dir)
{
    int16_t status = 0;
    DbfTable* t = DbfOpen((dir + "/T.DBF").c_str(), TK_OPEN_EXCLUSIVE, &status);
    if (t == nullptr) return "open fails: " + std::to_string(status) + "\n";
    for (const auto& [name, field] : kKeyField) {
        if (!fs::exists(dir + "/" + name)) continue;
        const int16_t slot = IndexOpen(t, (dir + "/" + name).c_str(), IndexKind(IndexKindOf(name)));
        if (slot < 0 || IndexReindex(t, slot) != 0) {
            DbfClose(t);
            return name + " does not reindex\n";
        }
    }
    DbfClose(t);
    return State(dir);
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
    // The record whose keys change after its bytes are written (0: none).  A kill
    // between the two leaves each index as it was, or without that record, while the
    // table is as after: the indexes then need IndexReindex, after which they must list
    // the table as after.  Only such a run of kill points may leave an index behind.
    int32_t keyedRecord = 0;
    int32_t moreRecords = 0;  // records added to the fixture's
    // Data writes to files named so pass uncounted (the pages of a large work file,
    // where every kill leaves the same; the small cases kill within them).
    const char* uncountedSuffix = nullptr;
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

// An append on the fixture with `moreRecords` records more.
Operation AppendOne(const char* name, int32_t moreRecords)
{
    Operation op{name, TK_OPEN_SHARED, {[](DbfTable*& t, const std::string&) {
                     DbfClearRecBuf(t);
                     Put(t, kId, "R7");
                     Put(t, kName, "BART");
                     tktest::PutField(t, kNumber, "   9");
                     return int(DbfWriteRec(t, 0));
                 }}};
    op.bytesPastCount = true;
    op.keyedRecord = int32_t(std::size(kRows)) + moreRecords + 1;
    op.moreRecords = moreRecords;
    return op;
}

// Both indexes rebuilt, one step each, on the fixture with `moreRecords` records more;
// the state after is the state before.
Operation ReindexBoth(const char* name, int32_t moreRecords, const char* uncountedSuffix)
{
    Operation op{name,
                 TK_OPEN_SHARED,
                 {[](DbfTable*& t, const std::string&) { return int(IndexReindex(t, 0)); },
                  [](DbfTable*& t, const std::string&) { return int(IndexReindex(t, 1)); }}};
    op.changes = false;
    op.moreRecords = moreRecords;
    op.uncountedSuffix = uncountedSuffix;
    return op;
}

const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = {
        AppendOne("append", 0),
        // The new name's key goes into a full .NDX page, which splits.
        AppendOne("append splitting a page", kSplitRecords),
        {"rewrite",
         TK_OPEN_SHARED,
         {[](DbfTable*& t, const std::string&) { return Rewrite(t, 4, "ZOE", "  12"); }},
         nullptr,
         -1,
         false,
         true,
         4},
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
        ReindexBoth("reindex", 0, nullptr),
        // Indexes of several copy pieces each: the rebuilt pages reach the live file
        // in more than one write.
        ReindexBoth("reindex large", kLargeRecords, ".tmp"),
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
        crashshim::uncountedSuffix = op.uncountedSuffix;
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
    MakeFixture(fixture, GetParam().kind, op.moreRecords);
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
    // The kill points that leave the indexes behind the table, and the first that
    // leaves the table as after.
    std::vector<long> behind;
    long firstAfter = 0;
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
        bool allowed =
            state == states[done] || (done + 1 < states.size() && state == states[done + 1]);
        if (firstAfter == 0 && Split(state).table == Split(states.back()).table) firstAfter = n;
        if (!allowed && op.keyedRecord > 0 && done == 0 &&
            IndexesBehind(state, states[0], states[1], op.keyedRecord)) {
            allowed = true;
            behind.push_back(n);
            EXPECT_EQ(Reindexed(work), states[1])
                << op.name << " killed after call " << n << ": the reindex does not mend it";
        }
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
    if (!behind.empty()) {
        // The indexes lag only from the kill that first shows the table as after, and
        // only at one run of kill points: those between the record's write and its
        // last key change.  Nothing at the next open can tell; IndexReindex mends them.
        EXPECT_EQ(behind.front(), firstAfter) << op.name;
        EXPECT_EQ(behind.back() - behind.front() + 1, long(behind.size())) << op.name;
        std::cout << "[ REINDEX  ] " << op.name << ": a kill after call " << behind.front()
                  << (behind.size() > 1 ? ".." + std::to_string(behind.back()) : std::string())
                  << " of its " << kills
                  << " calls (between the record's write and its last key change) leaves the "
                     "indexes behind the table until IndexReindex\n";
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, CrashPoint, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
