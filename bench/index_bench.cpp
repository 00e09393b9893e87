// The engine's .NDX indexes against SQLite's indexes on the same rows, in one run:
// building an index over a large table, appends with three indexes open, random
// seeks and full walks in key order; and the system calls per seek and per append
// against the least the design allows (one header read, one read per tree level and
// one record read for a seek).
//
//   index_bench [build records] [appends] [directory]
//     (defaults: 1000000, 20000, the temporary directory)
//
// The engine never syncs; SQLite's defaults sync every commit.  So SQLite runs in
// two databases with the same rows: one with synchronous=OFF (neither side pays for
// durability: the fair comparison of the work itself) and one with its defaults,
// against which the engine's figures include an fsync (of the index after a build,
// of the table after each append, DbfFlushWrite).  Ratios are engine / SQLite: below
// 1 means the engine is faster.  System calls per operation are printed beside them
// (reads/writes/fcntl locks).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tabkit.h"

namespace {

using bench::Measure;
using bench::Measured;

// Makes what the engine wrote to `path` durable, as SQLite's commits are.
void SyncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

struct Txn {
    int num;
    char date[9];
    char payee[24];
    double amount;
};

Txn TxnOf(long i, std::mt19937& rng)
{
    Txn t{};
    t.num = int(i % 1000000);
    std::snprintf(t.date, sizeof t.date, "%04u%02u%02u", unsigned(1990 + (i / 10000) % 35),
                  unsigned(1 + (i / 800) % 12), unsigned(1 + (i / 30) % 28));
    std::snprintf(t.payee, sizeof t.payee, "PAYEE %08u", unsigned(rng() % 100000000));
    t.amount = double(i % 100000) / 100.0 - 250.0;
    return t;
}

// NUM N(6), DATE D, PAYEE C(240), AMT N(9,2), MEMO C(80), CLEAR C(1): the checkbook's
// own columns.
std::vector<FldDef> Fields()
{
    const auto f = bench::Field;
    return {f("NUM", 'N', 6, 0), f("DATE", 'D', 8, 0),  f("PAYEE", 'C', 240, 0),
            f("AMT", 'N', 9, 2), f("MEMO", 'C', 80, 0), f("CLEAR", 'C', 1, 0)};
}

bool FillRecord(DbfTable* t, const Txn& x)
{
    DbfClearRecBuf(t);
    double num = x.num;
    return FldRefReplaceNum(t, "NUM", &num) == 0 && FldRefReplace(t, "DATE", x.date) == 0 &&
           FldRefReplace(t, "PAYEE", x.payee) == 0 && FldRefReplaceNum(t, "AMT", &x.amount) == 0 &&
           FldRefReplace(t, "CLEAR", " ") == 0;
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

void BindTxn(sqlite3_stmt* st, const Txn& x)
{
    sqlite3_bind_int(st, 1, x.num);
    sqlite3_bind_text(st, 2, x.date, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, x.payee, -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 4, x.amount);
}

// Levels of an .NDX tree: the root's first children down to a leaf.
int Depth(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> page(512);
    auto get32 = [&](size_t at) {
        return uint32_t(page[at]) | uint32_t(page[at + 1]) << 8 | uint32_t(page[at + 2]) << 16 |
               uint32_t(page[at + 3]) << 24;
    };
    in.read(reinterpret_cast<char*>(page.data()), 512);
    uint32_t next = get32(0);
    int depth = 0;
    while (next != 0 && depth < 64) {
        in.seekg(std::streamoff(next) * 512);
        in.read(reinterpret_cast<char*>(page.data()), 512);
        ++depth;
        next = get32(4);  // the first entry's child; 0 in a leaf
    }
    return depth;
}

// One SQLite database holding the same rows, with its prepared statements.
struct Peer {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;

    Peer(const std::string& path, bool synchronous)
    {
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::exit(1);
        if (!synchronous) Exec(db, "PRAGMA synchronous=OFF");
        Exec(db,
             "CREATE TABLE checks (num INTEGER, date TEXT, payee TEXT, amt REAL, memo TEXT, "
             "clear TEXT)");
        sqlite3_prepare_v2(
            db,
            "INSERT INTO checks (num, date, payee, amt, memo, clear) VALUES (?, ?, ?, ?, '', ' ')",
            -1, &insert, nullptr);
    }
    ~Peer()
    {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void Insert(const Txn& x)
    {
        BindTxn(insert, x);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
};

// The process's peak resident memory so far, in MiB (VmHWM).
double PeakMiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// A full walk of the current index; the number of records visited.
long EngineWalk(DbfTable* t)
{
    long walked = 0;
    if (IndexTop(t) != 0) return 0;
    do ++walked;
    while (IndexSkip(t, 1) == TK_SKIP_MOVED);
    return walked;
}

}  // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long appends = argc > 2 ? std::atol(argv[2]) : 20000;
    std::string base = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    if (records < 1 || appends < 10) {
        std::fprintf(stderr, "usage: index_bench [build records] [appends >= 10] [directory]\n");
        return 2;
    }
    std::string dir = base + "/index_bench_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) return 1;
    const std::string dbf = dir + "/CHECKS.DBF";
    std::printf(
        "%ld records (NUM N6, DATE D, PAYEE C240, AMT N9.2, MEMO C80, CLEAR C1), %ld appends, "
        "in %s\n",
        records, appends, dir.c_str());
    std::printf("system calls per operation: reads/writes/fcntl locks\n");
    bench::ReportHeading("SQLite");

    // The same rows in the table and both databases, loaded without indexes (not timed).
    std::mt19937 rng(42);
    int16_t status = 0;
    std::vector<FldDef> fields = Fields();
    DbfTable* t = DbfCreate(dbf.c_str(), int16_t(fields.size()), fields.data(), &status);
    if (t == nullptr) return 1;
    Peer fast(dir + "/fast.sqlite", false), durable(dir + "/durable.sqlite", true);
    std::vector<Txn> rows;
    std::vector<std::string> payees;
    Exec(fast.db, "BEGIN");
    Exec(durable.db, "BEGIN");
    for (long i = 0; i < records; ++i) {
        Txn x = TxnOf(i, rng);
        if (i % 97 == 0) rows.push_back(x);
        if (!FillRecord(t, x) || DbfWriteRec(t, 0) != 0) return 1;
        fast.Insert(x);
        durable.Insert(x);
    }
    Exec(fast.db, "COMMIT");
    Exec(durable.db, "COMMIT");
    const double loadedPeak = PeakMiB();

    // 1. Building one index over every record.
    struct Build {
        const char* phase;
        const char* file;
        const char* key;
        const char* sql;
    };
    const Build builds[] = {
        {"build (date + number)", "DATE", "DTOS(DATE)+STR(NUM,6,0)",
         "CREATE INDEX by_date ON checks (date, num)"},
        {"build (payee, 240 bytes)", "PAYEE", "PAYEE", "CREATE INDEX by_payee ON checks (payee)"},
        {"build (number + date)", "NUMBER", "STR(NUM,6,0)+DTOS(DATE)",
         "CREATE INDEX by_number ON checks (num, date)"},
    };
    int16_t slot = 0;
    double buildPeak = 0;
    for (const Build& b : builds) {
        const std::string path = dir + "/" + b.file + ".NDX";
        const Measured e = Measure([&] {
            if (IndexCreate(t, path.c_str(), b.key, TK_INDEX_NDX) != slot) std::exit(1);
        });
        buildPeak = std::max(buildPeak, PeakMiB());
        Measured synced = e;
        synced.seconds += Measure([&] { SyncFile(path); }).seconds;
        const Measured p = Measure([&] { Exec(fast.db, b.sql); });
        const Measured q = Measure([&] { Exec(durable.db, b.sql); });
        bench::Report((std::string(b.phase) + ", sync off").c_str(), records, e, p);
        bench::Report((std::string(b.phase) + " + fsync, defaults").c_str(), records, synced, q);
        ++slot;
    }
    std::printf("peak memory: %.0f MiB with the rows loaded, %.0f MiB after the builds\n",
                loadedPeak, buildPeak);

    // 2. Appends with three indexes open, each on its own; a tenth of them made durable
    //    on both sides (an fsync each).
    std::vector<Txn> fresh;
    for (long i = 0; i < appends; ++i) fresh.push_back(TxnOf(records + i, rng));
    const size_t durableCount = size_t(appends / 10);
    Measured e = Measure([&] {
        for (const Txn& x : fresh)
            if (!FillRecord(t, x) || DbfWriteRec(t, 0) != 0) std::exit(1);
    });
    Measured p = Measure([&] {
        for (const Txn& x : fresh) fast.Insert(x);
    });
    bench::Report("append, 3 indexes, sync off", appends, e, p);
    e = Measure([&] {
        for (size_t i = 0; i < durableCount; ++i)
            if (!FillRecord(t, fresh[i]) || DbfFlushWrite(t, 0) != 0) std::exit(1);
    });
    p = Measure([&] {
        for (size_t i = 0; i < durableCount; ++i) durable.Insert(fresh[i]);
    });
    bench::Report("append, 3 indexes, fsync each, defaults", long(durableCount), e, p);
    for (size_t i = 0; i < durableCount; ++i) fast.Insert(fresh[i]);  // the same rows in both

    // 3. Random seeks, each loading its record: the payee key (two keys a page, a deep
    //    tree) and the date key.
    const long seeks = 100000;
    std::vector<size_t> picks;
    for (long i = 0; i < seeks; ++i) picks.push_back(rng() % rows.size());
    SetPadding(1);
    struct Seek {
        const char* phase;
        int16_t slot;
        const char* sql;
    };
    const Seek seekKinds[] = {
        {"random seek (payee) and record read", 1,
         "SELECT num, date, payee, amt, memo, clear FROM checks WHERE payee = ? LIMIT 1"},
        {"random seek (date + number) and record", 0,
         "SELECT num, date, payee, amt, memo, clear FROM checks WHERE date = ? AND num = ? "
         "LIMIT 1"},
    };
    for (const Seek& k : seekKinds) {
        IndexSetCurrent(t, k.slot);
        long found = 0, peerFound = 0;
        e = Measure([&] {
            for (size_t i : picks) {
                char key[32];
                if (k.slot == 1)
                    found += DbfSeek(t, rows[i].payee) == TK_SEEK_FOUND;
                else {
                    std::snprintf(key, sizeof key, "%s%6d", rows[i].date, rows[i].num);
                    found += DbfSeek(t, key) == TK_SEEK_FOUND;
                }
            }
        });
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(fast.db, k.sql, -1, &select, nullptr);
        p = Measure([&] {
            for (size_t i : picks) {
                if (k.slot == 1) {
                    sqlite3_bind_text(select, 1, rows[i].payee, -1, SQLITE_STATIC);
                } else {
                    sqlite3_bind_text(select, 1, rows[i].date, -1, SQLITE_STATIC);
                    sqlite3_bind_int(select, 2, rows[i].num);
                }
                peerFound += sqlite3_step(select) == SQLITE_ROW;
                sqlite3_reset(select);
            }
        });
        sqlite3_finalize(select);
        bench::Report(k.phase, seeks, e, p);
        if (found != seeks || peerFound != seeks)
            std::printf("  (found %ld and %ld of %ld)\n", found, peerFound, seeks);
    }

    // 4. Full walks in date order, shared and exclusive.
    const long total = DbfReccount(t);
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(fast.db,
                       "SELECT num, date, payee, amt, memo, clear FROM checks ORDER BY date, num",
                       -1, &walk, nullptr);
    long peerWalked = 0;
    p = Measure([&] {
        while (sqlite3_step(walk) == SQLITE_ROW) ++peerWalked;
    });
    sqlite3_finalize(walk);
    IndexSetCurrent(t, 0);
    long walked = 0;
    e = Measure([&] { walked = EngineWalk(t); });
    bench::Report("full walk in date order, mode 1", total, e, p);
    DbfClose(t);
    t = DbfOpen(dbf.c_str(), TK_OPEN_EXCLUSIVE, &status);
    if (t == nullptr || IndexOpen(t, (dir + "/DATE.NDX").c_str(), TK_INDEX_NDX) != 0) return 1;
    long walked2 = 0;
    e = Measure([&] { walked2 = EngineWalk(t); });
    bench::Report("full walk in date order, mode 2", total, e, p);
    if (walked != total || walked2 != total || peerWalked != total)
        std::printf("  (walked %ld, %ld and %ld of %ld)\n", walked, walked2, peerWalked, total);

    std::printf("tree levels: payee %d, date %d, number %d\n", Depth(dir + "/PAYEE.NDX"),
                Depth(dir + "/DATE.NDX"), Depth(dir + "/NUMBER.NDX"));
    DbfClose(t);
    std::filesystem::remove_all(dir);
    return 0;
}
