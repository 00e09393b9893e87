// Creates tables from structure-extended tables whose records the input gives, as a
// program would that trusts nothing but the engine.
//
// Input: byte 0 chooses the structure-extended table (the engine's own, with N 3
// widths, or one of another program's with N 20 widths that can hold any number); then
// each record's FIELD_NAME, FIELD_TYPE, FIELD_LEN and FIELD_DEC bytes as stored, at
// their widths.  The create must either refuse (null) or give a table whose fields are
// exactly the records' definitions as the create takes them.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "tabkit.h"

namespace {

const std::string& Directory()
{
    return fuzz::PrivateDir("ext-fuzz");
}

FldDef Def(const char* name, char type, int16_t width)
{
    FldDef d{};
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.type = type;
    d.width = width;
    return d;
}

DbfTable* MakeExtended(bool wide)
{
    const std::string path = Directory() + "/ext.dbf";
    if (!wide) return DbfCreateExtended(path.c_str());
    FldDef defs[] = {Def("FIELD_NAME", 'C', 10), Def("FIELD_TYPE", 'C', 1),
                     Def("FIELD_LEN", 'N', 20), Def("FIELD_DEC", 'N', 20)};
    int16_t status = 0;
    return DbfCreate(path.c_str(), 4, defs, &status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096) return 0;
    const bool wide = data[0] & 1;
    const bool hideDeleted = data[0] & 2;
    DbfTable* ext = MakeExtended(wide);
    if (ext == nullptr) std::abort();
    const int16_t widths[] = {10, 1, int16_t(wide ? 20 : 3), int16_t(wide ? 20 : 3)};
    const size_t recordBytes = size_t(11 + 2 * widths[2]) + 1;
    for (size_t at = 1; at + recordBytes <= size; at += recordBytes) {
        DbfClearRecBuf(ext);
        size_t from = at + 1;
        for (int16_t f = 0; f < 4; ++f) {
            if (FldReplaceDirect(ext, f, data + from, widths[f]) != 0) std::abort();
            from += size_t(widths[f]);
        }
        if (DbfWriteRec(ext, 0) != 0) std::abort();
        if ((data[at] & 0x0F) == 0 && DbfDelete(ext, DbfRecno(ext)) != 0) std::abort();
    }
    const int16_t oldDeleted = DbfSetDeleted(hideDeleted);
    const std::string made = Directory() + "/made.dbf";
    DbfTable* table = DbfCreateFromExtended(made.c_str(), ext);
    DbfSetDeleted(oldDeleted);
    if (table != nullptr) {
        if (FldCount(table) != DbfReccount(ext)) std::abort();
        for (int16_t f = 0; f < FldCount(table); ++f) {
            const int16_t width = FldWidth(table, f);
            if (width < 1 || width > 254) std::abort();
        }
        if (DbfClose(table) != 0) std::abort();
    }
    if (DbfClose(ext) != 0) std::abort();
    return 0;
}
