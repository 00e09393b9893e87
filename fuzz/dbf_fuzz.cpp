// Opens an arbitrary byte string as a .DBF table and reads every field of every record
// through the C interface, as a program that trusts nothing but the engine would.
//
// Input: the file's bytes.  The open must either refuse the file with a status or give a
// table whose records and fields read within their buffers: no crash, no out-of-bounds
// access, no hang.  Outputs are sized exactly as the interface asks (width + 1 for a
// copy, 11 for a name), so a reader that writes one byte too many is caught.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz_files.h"
#include "tabkit.h"

namespace {

// Records beyond this are reached only by DbfGo and DbfBottom: a header may claim
// two billion records.
constexpr int32_t kMaxWalk = 300;
constexpr size_t kDateOut = 256;  // a date picture is short; its output is no longer

// One private directory per fuzzing process, holding the one table file.
const std::string& TablePath()
{
    static const std::string path = fuzz::PrivateDir("dbf-fuzz") + "/FUZZ.DBF";
    return path;
}

using fuzz::WriteFile;

volatile double sink;  // keeps the readers' results alive

void ReadField(DbfTable* table, int16_t field)
{
    char name[11];
    if (FldName(table, field, name) != 0) return;
    const int16_t width = FldWidth(table, field);
    if (width < 0) std::abort();
    (void)FldType(table, field);
    (void)FldDecimals(table, field);

    auto out = std::make_unique<char[]>(size_t(width) + 1);
    (void)FldCopy(table, field, out.get());
    (void)FldCopy2(table, field, out.get());
    (void)FldCopyAndPad(table, field, out.get(), 1);
    // A name reaches the first field that bears it, which may be another, wider one;
    // one the lookup cannot match (lower case, a leading blank, eleven letters) reaches
    // no field, and its readers give nothing.
    const int16_t named = FldRefWidth(table, name);
    if (named < 0 && (FldRef(table, name) != -1 || FldRefCopy(table, name, out.get()) != nullptr))
        std::abort();
    auto byName = std::make_unique<char[]>(size_t(std::max<int16_t>(named, 0)) + 1);
    (void)FldRefCopy(table, name, byName.get());
    (void)FldRefCopy2(table, name, byName.get());
    (void)FldRefCopyAndPad(table, name, byName.get(), 0);
    auto date = std::make_unique<char[]>(kDateOut);
    (void)FldCopyDate(table, field, date.get());
    (void)FldRefCopyDate(table, name, date.get());
    sink = FldValue(table, field) + FldRefValue(table, name) + FldTrue(table, field) +
           FldRefTrue(table, name) + FldRefType(table, name);
    (void)FldRef(table, name);
}

void ReadRecord(DbfTable* table)
{
    const int16_t count = FldCount(table);
    for (int16_t f = 0; f < count; ++f) ReadField(table, f);
    (void)DbfDeleted(table);
    (void)DbfRecno(table);
}

void Walk(DbfTable* table)
{
    const int32_t count = DbfReccount(table);
    if (DbfTop(table) == 0) {
        ReadRecord(table);
        for (int32_t i = 1; i < kMaxWalk && DbfSkip(table, 1) == TK_SKIP_MOVED; ++i)
            ReadRecord(table);
    }
    const int64_t probes[] = {0,  1,        2, int64_t(count) - 1, count, int64_t(count) + 1,
                              -1, INT32_MAX};
    for (int64_t record : probes) {
        if (record > INT32_MAX) continue;
        if (DbfGo(table, int32_t(record)) == 0) ReadRecord(table);
    }
    if (DbfBottom(table) == 0) {
        ReadRecord(table);
        if (DbfSkip(table, -1) == TK_SKIP_MOVED) ReadRecord(table);
    }
    (void)DbfSkip(table, -2);
    ReadRecord(table);  // whatever the buffer holds after the moves
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    const std::string& path = TablePath();
    WriteFile(path, data, size);
    int16_t status = 0;
    DbfTable* table = DbfOpen(path.c_str(), TK_OPEN_READONLY, &status);
    if (table == nullptr) {
        if (status == 0) std::abort();  // a refusal must say why
        return 0;
    }
    if (status != 0) std::abort();
    Walk(table);
    if (DbfClose(table) != 0) std::abort();
    return 0;
}
