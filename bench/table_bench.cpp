// The engine against shapelib's DBF code on the same work: appending records, a
// natural-order scan and reads of records in random order, on one table structure.
//
//   table_bench [records] [directory]     (defaults: 100000, the temporary directory)
//
// Prints each phase's time for both, the ratio engine / shapelib (below 1 means the
// engine is faster) and the system calls per record of each.  shapelib takes no lock
// and writes its header only when the file is closed, so its appends are shown
// twice: as it is, and with the header written after every record (DBFUpdateHeader),
// which is what a reader in another process needs and what the engine's shared
// modes do.
#include <shapefil.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tabkit.h"

namespace {

struct Sample {
    std::string name;
    double amount;
    int quantity;
    std::string day;
    bool flag;
};

Sample SampleOf(int i)
{
    char name[24];
    std::snprintf(name, sizeof name, "Payee %07d", i);
    // Unsigned, so the compiler can see that the date always takes eight digits.
    const unsigned u = unsigned(i);
    char day[9];
    std::snprintf(day, sizeof day, "20%02u%02u%02u", u % 30, 1 + u % 12, 1 + u % 28);
    return {name, (i % 100000) / 100.0 - 250.0, i % 1000, day, i % 3 == 0};
}

// NAME C(20), AMT N(12,2), QTY N(6,0), DAY D, FLAG L: one layout for both.
std::vector<FldDef> EngineFields()
{
    const auto f = bench::Field;
    return {f("NAME", 'C', 20, 0), f("AMT", 'N', 12, 2), f("QTY", 'N', 6, 0), f("DAY", 'D', 8, 0),
            f("FLAG", 'L', 1, 0)};
}

void EngineAppend(const std::string& path, int count, int16_t openMode)
{
    std::vector<FldDef> fields = EngineFields();
    int16_t status = 0;
    DbfTable* t = DbfCreate(path.c_str(), int16_t(fields.size()), fields.data(), &status);
    if (t == nullptr) {
        std::fprintf(stderr, "create failed: %d\n", status);
        std::exit(1);
    }
    if (openMode != TK_OPEN_SHARED) {
        DbfClose(t);
        t = DbfOpen(path.c_str(), openMode, &status);
    }
    for (int i = 0; i < count; ++i) {
        const Sample s = SampleOf(i);
        const double quantity = s.quantity;
        const int16_t flag = s.flag;
        DbfClearRecBuf(t);
        FldReplace(t, 0, s.name.c_str());
        FldReplace(t, 1, &s.amount);
        FldReplace(t, 2, &quantity);
        FldReplace(t, 3, s.day.c_str());
        FldReplace(t, 4, &flag);
        if (DbfWriteRec(t, 0) != 0) {
            std::fprintf(stderr, "append failed at %d\n", i);
            std::exit(1);
        }
    }
    DbfClose(t);
}

void ShapelibAppend(const std::string& path, int count, bool headerPerRecord)
{
    DBFHandle h = DBFCreate(path.c_str());
    DBFAddField(h, "NAME", FTString, 20, 0);
    DBFAddField(h, "AMT", FTDouble, 12, 2);
    DBFAddField(h, "QTY", FTInteger, 6, 0);
    DBFAddNativeFieldType(h, "DAY", 'D', 8, 0);
    DBFAddField(h, "FLAG", FTLogical, 1, 0);
    for (int i = 0; i < count; ++i) {
        const Sample s = SampleOf(i);
        DBFWriteStringAttribute(h, i, 0, s.name.c_str());
        DBFWriteDoubleAttribute(h, i, 1, s.amount);
        DBFWriteIntegerAttribute(h, i, 2, s.quantity);
        DBFWriteStringAttribute(h, i, 3, s.day.c_str());
        DBFWriteLogicalAttribute(h, i, 4, s.flag ? 'T' : 'F');
        if (headerPerRecord) DBFUpdateHeader(h);
    }
    DBFClose(h);
}

// The scan and the random reads take a number and a text out of every record they
// visit, so that neither side can skip the parsing.
double EngineScan(const std::string& path, int16_t openMode)
{
    int16_t status = 0;
    DbfTable* t = DbfOpen(path.c_str(), openMode, &status);
    char name[21];
    double sum = 0;
    for (int16_t s = DbfTop(t); s == 0; s = DbfSkip(t, 1)) {
        sum += FldValue(t, 1);
        sum += double(std::strlen(FldCopy(t, 0, name)));
    }
    DbfClose(t);
    return sum;
}

double ShapelibScan(const std::string& path)
{
    DBFHandle h = DBFOpen(path.c_str(), "rb");
    double sum = 0;
    const int count = DBFGetRecordCount(h);
    for (int i = 0; i < count; ++i) {
        sum += DBFReadDoubleAttribute(h, i, 1);
        sum += double(std::strlen(DBFReadStringAttribute(h, i, 0)));
    }
    DBFClose(h);
    return sum;
}

double EngineRandom(const std::string& path, const std::vector<int>& order, int16_t openMode)
{
    int16_t status = 0;
    DbfTable* t = DbfOpen(path.c_str(), openMode, &status);
    char name[21];
    double sum = 0;
    for (int n : order) {
        DbfGo(t, n + 1);
        sum += FldValue(t, 1);
        sum += double(std::strlen(FldCopy(t, 0, name)));
    }
    DbfClose(t);
    return sum;
}

double ShapelibRandom(const std::string& path, const std::vector<int>& order)
{
    DBFHandle h = DBFOpen(path.c_str(), "rb");
    double sum = 0;
    for (int n : order) {
        sum += DBFReadDoubleAttribute(h, n, 1);
        sum += double(std::strlen(DBFReadStringAttribute(h, n, 0)));
    }
    DBFClose(h);
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string base = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = base + "/table_bench-XXXXXX";
    if (count < 1 || mkdtemp(dir.data()) == nullptr) {
        std::fprintf(stderr, "usage: table_bench [records >= 1] [directory]\n");
        return 2;
    }
    const std::string ours = dir + "/engine.dbf", ours4 = dir + "/engine4.dbf",
                      ours2 = dir + "/engine2.dbf", theirs = dir + "/shapelib.dbf";
    std::vector<int> order(static_cast<size_t>(count));
    std::mt19937 random(20240315);
    for (int& n : order) n = int(random() % unsigned(count));

    std::printf("%d records of NAME C(20), AMT N(12,2), QTY N(6), DAY D, FLAG L in %s\n", count,
                dir.c_str());
    std::printf("system calls per record: reads/writes/fcntl locks\n");
    bench::ReportHeading("shapelib");
    using bench::Measure;
    const auto peerAppend = Measure([&] { ShapelibAppend(theirs, count, false); });
    const auto peerAppendHeader = Measure([&] { ShapelibAppend(theirs, count, true); });
    const auto mode1 = Measure([&] { EngineAppend(ours, count, TK_OPEN_SHARED); });
    const auto mode4 = Measure([&] { EngineAppend(ours4, count, TK_OPEN_NOHDRLOCK); });
    const auto mode2 = Measure([&] { EngineAppend(ours2, count, TK_OPEN_EXCLUSIVE); });
    bench::Report("append, mode 1 / shapelib as it is", count, mode1, peerAppend);
    bench::Report("append, mode 1 / shapelib header per record", count, mode1, peerAppendHeader);
    bench::Report("append, mode 4 (no header lock) / as it is", count, mode4, peerAppend);
    bench::Report("append, mode 2 (exclusive) / as it is", count, mode2, peerAppend);
    double a = 0, b = 0;
    const auto peerScan = Measure([&] { b = ShapelibScan(theirs); });
    for (const int16_t mode : {TK_OPEN_SHARED, TK_OPEN_EXCLUSIVE}) {
        const auto scan = Measure([&] { a = EngineScan(ours, mode); });
        bench::Report(
            mode == TK_OPEN_SHARED ? "natural-order scan, mode 1" : "natural-order scan, mode 2",
            count, scan, peerScan);
        if (a != b) std::printf("  (checksums differ: %.2f vs %.2f)\n", a, b);
    }
    const auto peerRandom = Measure([&] { b = ShapelibRandom(theirs, order); });
    for (const int16_t mode : {TK_OPEN_SHARED, TK_OPEN_EXCLUSIVE}) {
        const auto random = Measure([&] { a = EngineRandom(ours, order, mode); });
        bench::Report(mode == TK_OPEN_SHARED ? "random DbfGo, mode 1" : "random DbfGo, mode 2",
                      count, random, peerRandom);
        if (a != b) std::printf("  (checksums differ: %.2f vs %.2f)\n", a, b);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
