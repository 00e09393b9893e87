// Reads, measures, writes and deletes memos over an arbitrary memo file and arbitrary
// memo field values, as a program that trusts nothing but the engine would.
//
// Input: byte 0 chooses the memo kind (dBASE III, dBASE IV, FoxPro), the next 40 bytes
// are the memo fields of four records, the rest is the memo file.  Every operation must
// give a result or a status: no crash, no out-of-bounds access, no hang (the dBASE IV
// free list may loop or lead anywhere).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "memo/memo_store.h"
#include "memo/memo_text.h"
#include "tabkit.h"

namespace {

constexpr int kRecords = 4;
constexpr size_t kFieldWidth = 10;
constexpr size_t kPrefix = 1 + kRecords * kFieldWidth;

const std::string& Dir()
{
    return fuzz::PrivateDir("memo-fuzz");
}

using fuzz::WriteFile;

// A table of NAME C(10) and NOTE M(10) with the given memo fields.
std::vector<uint8_t> Table(uint8_t signature, const uint8_t* notes)
{
    const uint16_t headerLength = 32 + 2 * 32 + 1, recordLength = 21;
    std::vector<uint8_t> t(headerLength, 0);
    t[0] = signature;
    t[4] = kRecords;
    t[8] = uint8_t(headerLength);
    t[10] = recordLength;
    std::memcpy(&t[32], "NAME", 4);
    t[32 + 11] = 'C';
    t[32 + 16] = 10;
    std::memcpy(&t[64], "NOTE", 4);
    t[64 + 11] = 'M';
    t[64 + 16] = 10;
    t[96] = 0x0D;
    for (int r = 0; r < kRecords; ++r) {
        t.push_back(' ');
        t.insert(t.end(), 10, 'n');
        t.insert(t.end(), notes + r * kFieldWidth, notes + (r + 1) * kFieldWidth);
    }
    t.push_back(0x1A);
    return t;
}

void ReadAll(DbfTable* t)
{
    static char buffer[32767];
    for (int32_t n = 1; n <= kRecords; ++n) {
        (void)MemoExist(t, 1, n);
        const int16_t length = MemoLen(t, 1, n);
        if (length > 32767) std::abort();
        for (int16_t size : {int16_t(1), int16_t(9), int16_t(64), int16_t(32767)}) {
            auto exact = std::make_unique<char[]>(size_t(size));
            const int16_t got = MemoRead(t, 1, n, exact.get(), size);
            if (got >= size) std::abort();
            (void)MemoReadFilter(t, 1, n, exact.get(), size);
        }
        (void)MemoRead(t, 1, n, buffer, sizeof buffer);
        if (DbfGo(t, n) != n) continue;
        std::string whole;
        (void)tk::memo::ReadWholeText(t, 1, t->FieldData(1), whole);
    }
    uint32_t runs = 0;
    (void)tk::memo::CheckFreeList(t, &runs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kPrefix) return 0;
    static const uint8_t signatures[] = {0x83, 0x8B, 0xF5};
    const uint8_t signature = signatures[data[0] % 3];
    const std::string table = Dir() + "/m.dbf";
    const std::vector<uint8_t> image = Table(signature, data + 1);
    WriteFile(table, image.data(), image.size());
    WriteFile(Dir() + (signature == 0xF5 ? "/m.fpt" : "/m.dbt"), data + kPrefix, size - kPrefix);
    std::remove((Dir() + (signature == 0xF5 ? "/m.dbt" : "/m.fpt")).c_str());

    int16_t status = 0;
    DbfTable* t = DbfOpen(table.c_str(), TK_OPEN_EXCLUSIVE, &status);
    if (t == nullptr) return 0;
    char* attached = MemoAllocBuffer(t, 1, 100);
    ReadAll(t);
    const std::string longText(3000, 'w');
    (void)MemoWrite(t, 1, 1, "short", 5);
    (void)MemoWrite(t, 1, 2, longText.data(), int16_t(longText.size()));
    (void)MemoDelete(t, 1, 3);
    (void)MemoWrite(t, 1, 4, longText.data(), 700);
    (void)MemoWrite(t, 1, 3, longText.data(), 1500);
    ReadAll(t);
    if (attached != MemoPointer(t, 1)) std::abort();
    DbfClose(t);
    return 0;
}
