// The engine's .NTX indexes beside its .NDX indexes and SQLite's on the same rows, in
// one run: building an index over a large table, appends with two indexes open,
// random seeks that load their record, and full walks in key order.
//
//   ntx_bench [build records] [appends] [directory]
//     (defaults: 500000, 50000, the temporary directory)
//
// Each kind gets its own copy of the table, so that its appends start from the same
// rows.  SQLite runs with its default settings and, like the engine, commits every
// append on its own.  Ratios: .NTX / .NDX and .NTX / SQLite; below 1 means .NTX is
// faster.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tabkit.h"

namespace {

using bench::Seconds;

struct Row {
    // Kept to 0 through 999998 by MakeRow, so it fits the six digits of NUM.
    int num;
    std::string day;  // CCYYMMDD
    std::string payee;
    double amount;
};

// Draws from the caller's generator, so the order of calls decides the data. Days stop at 28 to be
// valid in every month, and a payee is 14 characters, well inside its buffer.
Row MakeRow(long i, std::mt19937& rng)
{
    char day[9], payee[24];
    std::snprintf(day, sizeof day, "%04u%02u%02u", unsigned(1990 + rng() % 35),
                  unsigned(1 + rng() % 12), unsigned(1 + rng() % 28));
    std::snprintf(payee, sizeof payee, "PAYEE %08u", unsigned(rng() % 100000000));
    // The cast to int comes before the subtraction because an unsigned result would wrap instead
    // of going negative. Amounts run from -10000.00, which fills all nine characters of AMT, to
    // 9999.99.
    return {int(i % 999999), day, payee, double(int(rng() % 2000000) - 1000000) / 100};
}

// Appends when `at` is 0 and otherwise rewrites record `at`, counted from 1. The buffer is cleared
// first so that nothing of the previous row remains, and the && chain skips the write if a field
// cannot be set.
bool Store(DbfTable* t, const Row& r, int32_t at = 0)
{
    DbfClearRecBuf(t);
    double num = r.num;
    return FldRefReplaceNum(t, "NUM", &num) == 0 && FldRefReplace(t, "DATE", r.day.c_str()) == 0 &&
           FldRefReplace(t, "PAYEE", r.payee.c_str()) == 0 &&
           FldRefReplaceNum(t, "AMT", &r.amount) == 0 && DbfWriteRec(t, at) == 0;
}

// For statements that return no rows the benchmark needs; a failure ends the process, since later
// timings would mean nothing.
void Sql(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

// Fills parameters 1 to 4, in the column order that the INSERT and the UPDATE share; the UPDATE's
// fifth, the rowid, is bound by its caller. SQLITE_TRANSIENT makes SQLite copy the texts, so the
// row need not outlive the call.
void Bind(sqlite3_stmt* st, const Row& r)
{
    sqlite3_bind_int(st, 1, r.num);
    sqlite3_bind_text(st, 2, r.day.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, r.payee.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 4, r.amount);
}

void Print(const char* phase, double ndx, double ntx, double peer)
{
    std::printf("%-34s %9.3f s %9.3f s %9.3f s   %7.2f %7.2f\n", phase, ndx, ntx, peer, ntx / ndx,
                ntx / peer);
}

// One kind's copy of the table and the timings of its phases.
struct Run {
    // Opened and closed by main; Measure borrows it.
    DbfTable* table = nullptr;
    double build = 0, append = 0, rewrite = 0, seek = 0, walk = 0;
    // Hits among the seeks and records visited by the walk, printed at the end so that the three
    // sides can be compared.
    long found = 0, walked = 0;
};

// Runs the phases in a fixed order: the build fills the index slots that the later phases select,
// and appends and rewrites then have both indexes to maintain. Seeks and the walk therefore read
// indexes that have already been changed. main takes SQLite through the same order, which keeps
// the counts comparable.
void Measure(Run& run, int16_t kind, const std::string& dir, const char* ext,
             const std::vector<Row>& fresh, const std::vector<std::string>& keys,
             const std::vector<std::pair<int32_t, Row>>& rewrites)
{
    DbfTable* t = run.table;
    run.build = Seconds([&] {
        // IndexCreate returns the slot it filled, so 0 and 1 are the successes here. STR pads the
        // number on the left, so text order agrees with numeric order: 42 becomes four spaces and
        // 42, ahead of 100.
        if (IndexCreate(t, (dir + "/DATE" + ext).c_str(), "DTOS(DATE)+STR(NUM,6,0)", kind) != 0 ||
            IndexCreate(t, (dir + "/PAYEE" + ext).c_str(), "PAYEE", kind) != 1)
            std::exit(1);
    });
    run.append = Seconds([&] {
        for (const Row& r : fresh)
            if (!Store(t, r)) std::exit(1);
    });
    run.rewrite = Seconds([&] {
        for (const auto& [at, r] : rewrites)
            if (!Store(t, r, at)) std::exit(1);
    });
    // Slot 1 is the payee index, whose 40-character key is longer than the 14-character payees
    // sought.
    IndexSetCurrent(t, 1);
    SetPadding(1);
    run.seek = Seconds([&] {
        for (const std::string& k : keys) run.found += DbfSeek(t, k.c_str()) == TK_SEEK_FOUND;
    });
    IndexSetCurrent(t, 0);
    run.walk = Seconds([&] {
        // An index without a first record leaves the count at 0. Otherwise IndexTop already stands
        // on a record, so the loop counts before it skips.
        if (IndexTop(t) != 0) return;
        do ++run.walked;
        while (IndexSkip(t, 1) == TK_SKIP_MOVED);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 500000;
    const long appends = argc > 2 ? std::atol(argv[2]) : 50000;
    const std::string base = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    if (records < 1 || appends < 1) {
        std::fprintf(stderr, "usage: ntx_bench [build records] [appends] [directory]\n");
        return 2;
    }
    std::string dir = base + "/ntx_bench_XXXXXX";
    // mkdtemp replaces the X's inside dir itself, so the paths built from dir must come after this
    // call.
    if (mkdtemp(dir.data()) == nullptr) return 1;
    std::printf("%ld records (NUM N6, DATE D, PAYEE C40, AMT N9.2), %ld appends, in %s\n", records,
                appends, dir.c_str());

    // The fixed seed repeats the same data for the same arguments. Rows, appends, rewrites and
    // seek keys all draw from this one generator, so reordering these loops changes the data.
    std::mt19937 rng(42);
    std::vector<Row> rows, fresh;
    std::vector<std::string> payees;
    for (long i = 0; i < records; ++i) rows.push_back(MakeRow(i, rng));
    for (long i = 0; i < appends; ++i) fresh.push_back(MakeRow(records + i, rng));
    // Rewrites of records of the first load with new contents: both keys change.
    std::vector<std::pair<int32_t, Row>> rewrites;
    // One rewrite for every five appends, 10000 by default and none below five. A record may be
    // picked twice, in which case the later contents stay; all three sides apply the list in the
    // same order.
    for (long i = 0; i < appends / 5; ++i) {
        const int32_t at = int32_t(1 + rng() % uint32_t(records));
        rewrites.emplace_back(at, MakeRow(records + appends + i, rng));
    }
    // Keys are picked with repeats from the first load, before any rewrite. A rewritten record may
    // have taken its old payee with it, so fewer hits than keys is possible.
    for (long i = 0; i < 100000; ++i) payees.push_back(rows[rng() % rows.size()].payee);

    // The same rows in three tables, loaded without indexes (not timed).
    FldDef fields[] = {bench::Field("NUM", 'N', 6, 0), bench::Field("DATE", 'D', 8, 0),
                       bench::Field("PAYEE", 'C', 40, 0), bench::Field("AMT", 'N', 9, 2)};
    Run ndx, ntx;
    int16_t status = 0;
    ndx.table = DbfCreate((dir + "/NDX.DBF").c_str(), 4, fields, &status);
    ntx.table = DbfCreate((dir + "/NTX.DBF").c_str(), 4, fields, &status);
    sqlite3* db = nullptr;
    if (!ndx.table || !ntx.table || sqlite3_open((dir + "/rows.sqlite").c_str(), &db) != SQLITE_OK)
        return 1;
    Sql(db, "CREATE TABLE rows (num INTEGER, date TEXT, payee TEXT, amt REAL)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO rows VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
    // One transaction covers the whole load; without it every insert would be a commit of its own.
    // After the COMMIT below, each statement commits by itself, as the append and rewrite phases
    // intend.
    Sql(db, "BEGIN");
    for (const Row& r : rows) {
        if (!Store(ndx.table, r) || !Store(ntx.table, r)) return 1;
        Bind(insert, r);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    Sql(db, "COMMIT");

    // Both kinds get the same appends, keys and rewrites, and the extension keeps their index
    // files apart in the shared directory.
    Measure(ndx, TK_INDEX_NDX, dir, ".ndx", fresh, payees, rewrites);
    Measure(ntx, TK_INDEX_NTX, dir, ".ntx", fresh, payees, rewrites);

    double peerBuild = Seconds([&] {
        Sql(db, "CREATE INDEX by_date ON rows (date, num)");
        Sql(db, "CREATE INDEX by_payee ON rows (payee)");
    });
    double peerAppend = Seconds([&] {
        for (const Row& r : fresh) {
            Bind(insert, r);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    });
    sqlite3_stmt* update = nullptr;
    // The rowid can stand for the record number because both tables were filled from empty in the
    // same order, so record 1 is rowid 1.
    sqlite3_prepare_v2(db, "UPDATE rows SET num = ?, date = ?, payee = ?, amt = ? WHERE rowid = ?",
                       -1, &update, nullptr);
    double peerRewrite = Seconds([&] {
        for (const auto& [at, r] : rewrites) {
            Bind(update, r);
            sqlite3_bind_int(update, 5, at);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
    });
    sqlite3_finalize(update);
    sqlite3_stmt* select = nullptr;
    // LIMIT 1 stops at the first match, as one DbfSeek per key does on the engine's side.
    sqlite3_prepare_v2(db, "SELECT * FROM rows WHERE payee = ? LIMIT 1", -1, &select, nullptr);
    long peerFound = 0;
    double peerSeek = Seconds([&] {
        for (const std::string& k : payees) {
            // SQLITE_STATIC avoids a copy; the text belongs to payees, which stays unchanged while
            // the statement is in use.
            sqlite3_bind_text(select, 1, k.c_str(), -1, SQLITE_STATIC);
            peerFound += sqlite3_step(select) == SQLITE_ROW;
            sqlite3_reset(select);
        }
    });
    sqlite3_stmt* walk = nullptr;
    // Ordering by date and then number matches the engine's DATE key, so the by_date index can
    // supply the order.
    sqlite3_prepare_v2(db, "SELECT * FROM rows ORDER BY date, num", -1, &walk, nullptr);
    long peerWalked = 0;
    double peerWalk = Seconds([&] {
        while (sqlite3_step(walk) == SQLITE_ROW) ++peerWalked;
    });

    std::printf("%-34s %11s %11s %11s   %7s %7s\n", "phase", ".NDX", ".NTX", "SQLite", "NTX/NDX",
                "NTX/SQL");
    Print("build 2 indexes", ndx.build, ntx.build, peerBuild);
    Print("append, 2 indexes, one commit each", ndx.append, ntx.append, peerAppend);
    Print("rewrite, 2 keys changed, commit each", ndx.rewrite, ntx.rewrite, peerRewrite);
    Print("random seek (payee), record read", ndx.seek, ntx.seek, peerSeek);
    Print("full walk in date order", ndx.walk, ntx.walk, peerWalk);
    // Rewrites add no rows, so a full walk visits records + appends, 550000 by default.
    std::printf("found %ld / %ld / %ld of %zu; walked %ld / %ld / %ld\n", ndx.found, ntx.found,
                peerFound, payees.size(), ndx.walked, ntx.walked, peerWalked);

    // Statements are finalized before the close because sqlite3_close refuses a connection that
    // still has any.
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_finalize(walk);
    sqlite3_close(db);
    DbfClose(ndx.table);
    DbfClose(ntx.table);
    std::filesystem::remove_all(dir);
    return 0;
}
