// Searching forward from the current record for a field value.
#include <cstring>

#include "base/c_guard.h"
#include "cursor/cursor.h"
#include "dbf/table.h"
#include "field/field_access.h"

namespace tk {
namespace {

bool Matches(DbfTable* table, int16_t field, const void* value)
{
    const FldDef& f = table->fields[field];
    switch (f.type) {
        case 'C':
        case 'D':
            // Compared over the field's width up to a NUL in either: a text matches only
            // with the field's trailing blanks.
            return std::strncmp(reinterpret_cast<const char*>(table->FieldData(field)),
                                static_cast<const char*>(value), size_t(f.width)) == 0;
        case 'N':
            return field::Value(table, field) == field::ValueAt<double>(value);
        case 'L':
            return (field::True(table, field) != 0) == (field::ValueAt<int16_t>(value) != 0);
        default:
            return false;
    }
}

// Searches from the current record on; the number of the first match, or 0.
int32_t Locate(DbfTable* table, int16_t field, const void* value)
{
    if (value == nullptr || field < 0 || field >= table->fieldCount) return 0;
    const char type = table->fields[field].type;
    if (type == 'M') return 0;
    // A blanked buffer past the end is no record and never matches.
    if (table->noRecord) return 0;
    for (;;) {
        if (Matches(table, field, value)) return table->recno;
        if (cursor::Skip(table, 1) != TK_SKIP_MOVED) return 0;
    }
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int32_t DbfLocate(DbfTable* table, int16_t field, const void* value)
{
    return tk::Guard<int32_t>(0, [&] { return tk::Locate(table, field, value); });
}

}  // extern "C"
