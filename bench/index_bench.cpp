// The engine's .NDX indexes against SQLite's indexes on the same rows, in one run:
// building an index over a large table, appends with three indexes open, random
// seeks and full walks in key order; and the system calls per seek and per append
// against the least the design allows (one header read, one read per tree level and
// one record read for a seek).
//
//   index_bench [build records] [appends] [directory]
//     (defaults: 1000000, 100000, the temporary directory)
//
// SQLite runs with its default settings and, like the engine, commits every append
// on its own.  Ratios are engine / SQLite: below 1 means the engine is faster.
#include <sqlite3.h>
#include <stdlib.h>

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

using bench::Seconds;

void Row(const char* phase, double engine, double peer, long ops)
{
    std::printf("%-40s %9.3f s %9.3f s   %7.2f   (%.0f vs %.0f per second)\n", phase, engine, peer,
                engine / peer, ops / engine, ops / peer);
}

// The read and write system calls of this process so far (/proc/self/io).
struct SyscallCount {
    long reads = 0;
    long writes = 0;
};
SyscallCount Syscalls()
{
    SyscallCount c;
    std::ifstream in("/proc/self/io");
    std::string key;
    long value;
    while (in >> key >> value) {
        if (key == "syscr:") c.reads = value;
        if (key == "syscw:") c.writes = value;
    }
    return c;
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

// NUM N(6), DATE D, PAYEE C(40), AMT N(9,2), MEMO C(20), CLEAR C(1): the checkbook's
// columns with narrower texts, so that a million rows stay small.
std::vector<FldDef> Fields()
{
    const auto f = bench::Field;
    return {f("NUM", 'N', 6, 0), f("DATE", 'D', 8, 0),  f("PAYEE", 'C', 40, 0),
            f("AMT", 'N', 9, 2), f("MEMO", 'C', 20, 0), f("CLEAR", 'C', 1, 0)};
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

}  // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long appends = argc > 2 ? std::atol(argv[2]) : 100000;
    std::string base = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    if (records < 1 || appends < 1) {
        std::fprintf(stderr, "usage: index_bench [build records] [appends] [directory]\n");
        return 2;
    }
    std::string dir = base + "/index_bench_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) return 1;
    const std::string dbf = dir + "/CHECKS.DBF";
    std::printf(
        "%ld records (NUM N6, DATE D, PAYEE C40, AMT N9.2, MEMO C20, CLEAR C1), %ld appends, in "
        "%s\n",
        records, appends, dir.c_str());
    std::printf("%-40s %11s %11s   %7s\n", "phase", "tabkit32", "SQLite", "ratio");

    // The same rows in both, loaded without indexes (not timed).
    std::mt19937 rng(42);
    int16_t status = 0;
    std::vector<FldDef> fields = Fields();
    DbfTable* t = DbfCreate(dbf.c_str(), int16_t(fields.size()), fields.data(), &status);
    sqlite3* db = nullptr;
    if (t == nullptr || sqlite3_open((dir + "/checks.sqlite").c_str(), &db) != SQLITE_OK) return 1;
    Exec(db,
         "CREATE TABLE checks (num INTEGER, date TEXT, payee TEXT, amt REAL, memo TEXT, clear "
         "TEXT)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO checks (num, date, payee, amt, memo, clear) VALUES (?, ?, ?, ?, '', ' ')",
        -1, &insert, nullptr);
    std::vector<std::string> payees;
    Exec(db, "BEGIN");
    for (long i = 0; i < records; ++i) {
        Txn x = TxnOf(i, rng);
        if (i % 97 == 0) payees.emplace_back(x.payee);
        if (!FillRecord(t, x) || DbfWriteRec(t, 0) != 0) return 1;
        BindTxn(insert, x);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    Exec(db, "COMMIT");

    // 1. Building one index over every record.
    double e = Seconds([&] {
        if (IndexCreate(t, (dir + "/DATE").c_str(), "DTOS(DATE)+STR(NUM,6,0)", TK_INDEX_NDX) != 0)
            std::exit(1);
    });
    double p = Seconds([&] { Exec(db, "CREATE INDEX by_date ON checks (date, num)"); });
    Row("build index (date + number)", e, p, records);
    e = Seconds([&] {
        if (IndexCreate(t, (dir + "/PAYEE").c_str(), "PAYEE", TK_INDEX_NDX) != 1) std::exit(1);
    });
    p = Seconds([&] { Exec(db, "CREATE INDEX by_payee ON checks (payee)"); });
    Row("build index (payee)", e, p, records);
    e = Seconds([&] {
        if (IndexCreate(t, (dir + "/NUMBER").c_str(), "STR(NUM,6,0)+DTOS(DATE)", TK_INDEX_NDX) != 2)
            std::exit(1);
    });
    p = Seconds([&] { Exec(db, "CREATE INDEX by_number ON checks (num, date)"); });
    Row("build index (number + date)", e, p, records);

    // 2. Appends with three indexes open, each written at once.
    std::vector<Txn> fresh;
    for (long i = 0; i < appends; ++i) fresh.push_back(TxnOf(records + i, rng));
    SyscallCount before = Syscalls();
    e = Seconds([&] {
        for (const Txn& x : fresh)
            if (!FillRecord(t, x) || DbfWriteRec(t, 0) != 0) std::exit(1);
    });
    SyscallCount after = Syscalls();
    p = Seconds([&] {
        for (const Txn& x : fresh) {
            BindTxn(insert, x);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    });
    Row("append, 3 indexes, one commit each", e, p, appends);
    const double appendReads = double(after.reads - before.reads) / double(appends);
    const double appendWrites = double(after.writes - before.writes) / double(appends);

    // 3. Random seeks on the payee index, each loading its record.
    const long seeks = 100000;
    std::vector<std::string> keys;
    for (long i = 0; i < seeks; ++i) keys.push_back(payees[rng() % payees.size()]);
    IndexSetCurrent(t, 1);
    SetPadding(1);
    long found = 0;
    before = Syscalls();
    e = Seconds([&] {
        for (const std::string& k : keys) found += DbfSeek(t, k.c_str()) == TK_SEEK_FOUND;
    });
    after = Syscalls();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT num, date, payee, amt, memo, clear FROM checks WHERE payee = ? LIMIT 1", -1,
        &select, nullptr);
    long peerFound = 0;
    p = Seconds([&] {
        for (const std::string& k : keys) {
            sqlite3_bind_text(select, 1, k.c_str(), -1, SQLITE_STATIC);
            peerFound += sqlite3_step(select) == SQLITE_ROW;
            sqlite3_reset(select);
        }
    });
    Row("random seek (payee) and record read", e, p, seeks);
    if (found != seeks || peerFound != seeks)
        std::printf("  (found %ld and %ld of %ld)\n", found, peerFound, seeks);
    const double seekReads = double(after.reads - before.reads) / double(seeks);
    const double seekWrites = double(after.writes - before.writes) / double(seeks);

    // 4. Full walks in key order.
    const long total = DbfReccount(t);
    long walked = 0;
    IndexSetCurrent(t, 0);
    e = Seconds([&] {
        if (IndexTop(t) != 0) return;
        do ++walked;
        while (IndexSkip(t, 1) == TK_SKIP_MOVED);
    });
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT num, date, payee, amt, memo, clear FROM checks ORDER BY date, num",
                       -1, &walk, nullptr);
    long peerWalked = 0;
    p = Seconds([&] {
        while (sqlite3_step(walk) == SQLITE_ROW) ++peerWalked;
    });
    Row("full walk in date order", e, p, total);
    if (walked != total || peerWalked != total)
        std::printf("  (walked %ld and %ld of %ld)\n", walked, peerWalked, total);

    const int payeeDepth = Depth(dir + "/PAYEE.Ndx");
    const int depths = Depth(dir + "/DATE.Ndx") + payeeDepth + Depth(dir + "/NUMBER.Ndx");
    std::printf(
        "\nsystem calls per seek:   %.2f reads, %.2f writes; least possible: %d reads (header, %d "
        "levels, record)\n",
        seekReads, seekWrites, payeeDepth + 2, payeeDepth);
    std::printf(
        "system calls per append: %.2f reads, %.2f writes; least possible for the indexes: %d "
        "reads "
        "(3 headers, %d levels), 3 leaf writes\n",
        appendReads, appendWrites, 3 + depths, depths);

    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_finalize(walk);
    sqlite3_close(db);
    DbfClose(t);
    std::filesystem::remove_all(dir);
    return 0;
}
