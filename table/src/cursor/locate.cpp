// Searching forward from the current record for a field value.
#include <cstring>

#include "field/field_access.h"
#include "dbf/table.h"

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
    case 'N': return FldValue(table, field) == fields::ValueAt<double>(value);
    case 'L': return (FldTrue(table, field) != 0) == (fields::ValueAt<int16_t>(value) != 0);
    default: return false;
    }
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int32_t DbfLocate(DbfTable* table, int16_t field, const void* value)
{
    if (value == nullptr || field < 0 || field >= table->fieldCount) return 0;
    const char type = table->fields[field].type;
    if (type == 'M') return 0;
    // A blanked buffer past the end is no record and never matches.
    if (table->noRecord) return 0;
    for (;;) {
        if (tk::Matches(table, field, value)) return DbfRecno(table);
        if (DbfSkip(table, 1) != TK_SKIP_MOVED) return 0;
    }
}

}  // extern "C"
