// Finding fields by number and by name, and what their descriptors say.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/c_guard.h"
#include "convert/ascii.h"
#include "field/field_access.h"

namespace tk::field {
namespace {

// Reported as the type when no field can be reached; FldRefType and FldType hand the same value to
// Guard.
constexpr uint8_t kBadType = 0xFF;

}  // namespace

// The gate that the descriptor and data accessors go through. The slot borrows pointers into the
// table's descriptors and record buffer, so it must not be kept once either may change.
FieldSlot FieldAt(DbfTable* table, int16_t field)
{
    // A negative number is refused here, which lets the Ref variants pass on Ref's -1 without
    // testing it.
    if (table == nullptr || field < 0 || field >= table->fieldCount) return {};
    if (size_t(field) >= table->fields.size() || size_t(field) >= table->fieldOffsets.size())
        return {};
    const FldDef& def = table->fields[size_t(field)];
    const size_t length = table->record.size();
    if (def.width < 0 || table->recordLength <= 0 || length == 0) return {};
    // The field must lie inside the record after the deletion flag, whatever its
    // descriptor or offset claims.
    const size_t first = table->fieldOffsets[size_t(field)];
    // Offset 0 is the deletion flag, never a field. Testing first > length beforehand keeps the
    // unsigned subtraction from wrapping. With a 20-byte record and offset 15, width 5 passes and
    // width 6 fails. A width of 0 passes, so readers of the first byte must check the width.
    if (first == 0 || first > length || size_t(def.width) > length - first) return {};
    return {&def, table->record.data() + first, size_t(def.width)};
}

// `name` must not be null. Longer names are cut silently, not refused.
void UpperName(const char* name, char (&out)[kMaxNameLength + 1])
{
    size_t i = 0;
    for (; i < kMaxNameLength && name[i] != '\0'; ++i) out[i] = ascii::ToUpper(name[i]);
    // Clears the whole rest, not just one terminator: the renaming code copies a fixed number of
    // bytes from this buffer into the descriptor. At least one byte is left to clear, because the
    // loop stops at kMaxNameLength.
    std::memset(out + i, 0, sizeof out - i);
}

}  // namespace tk::field

using tk::field::FieldAt;

namespace tk::field {

// Compares the upper-cased, cut name with each stored name and returns the first match, so with
// duplicate names the lower field number wins. CUSTOMERNAME is looked up as CUSTOMERNA. The result
// says only that the name exists; FieldAt may still refuse the field if its bytes do not fit the
// record.
int16_t Ref(DbfTable* table, const char* name)
{
    if (table == nullptr || table->fields.empty() || name == nullptr) return -1;
    char wanted[tk::field::kMaxNameLength + 1];
    tk::field::UpperName(name, wanted);
    if (wanted[0] == '\0' || wanted[0] == ' ') return -1;
    const std::string_view key(wanted);
    for (int16_t i = 0; i < table->fieldCount; ++i)
        if (tk::field::StoredName(table->fields[i]) == key) return i;
    return -1;
}

// Returns the number itself when the field can be reached, which makes it a validity test for
// field numbers.
int16_t NRef(DbfTable* table, int16_t field)
{
    return FieldAt(table, field) ? field : int16_t{-1};
}

// Gives the declared count without testing the fields, so FieldAt may still refuse a number below
// it.
int16_t Count(DbfTable* table)
{
    return table == nullptr ? int16_t{0} : table->fieldCount;
}

// `out` needs room for kMaxNameLength characters and a NUL; on failure it is left untouched.
Status Name(DbfTable* table, int16_t field, char* out)
{
    const auto slot = FieldAt(table, field);
    if (!slot || out == nullptr) return Status::NotFound();
    const std::string_view name = tk::field::StoredName(*slot.def);
    // A descriptor's name array is longer than a name may be, so a stored name can exceed the
    // limit and has to be cut to fit the caller's buffer.
    const size_t n = std::min(name.size(), tk::field::kMaxNameLength);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
    return Status::Ok();
}

uint8_t Type(DbfTable* table, int16_t field)
{
    const auto slot = FieldAt(table, field);
    return slot ? uint8_t(slot.Type()) : tk::field::kBadType;
}

int16_t Width(DbfTable* table, int16_t field)
{
    const auto slot = FieldAt(table, field);
    return slot ? slot.def->width : int16_t{-1};
}

int16_t Decimals(DbfTable* table, int16_t field)
{
    const auto slot = FieldAt(table, field);
    return slot ? slot.def->decimals : int16_t{-1};
}

// Points straight into the record buffer. The field's text is not terminated there: the next field
// follows directly, so the caller has to use the width.
char* Ptr(DbfTable* table, int16_t field)
{
    const auto slot = FieldAt(table, field);
    return slot ? reinterpret_cast<char*>(slot.bytes) : nullptr;
}

// Same result as Ptr; kept as a separate entry point.
char* Ptr2(DbfTable* table, int16_t field)
{
    return Ptr(table, field);
}

// An unknown name becomes -1, which Type turns into kBadType. The other Ref variants chain in the
// same way.
uint8_t RefType(DbfTable* table, const char* name)
{
    return Type(table, Ref(table, name));
}

int16_t RefWidth(DbfTable* table, const char* name)
{
    return Width(table, Ref(table, name));
}

char* RefPtr(DbfTable* table, const char* name)
{
    return Ptr(table, Ref(table, name));
}

char* RefPtr2(DbfTable* table, const char* name)
{
    return Ptr2(table, Ref(table, name));
}

}  // namespace tk::field

extern "C" {

// The -1 given to Guard is also what Ref returns for no match, so C callers have one failure value
// to test.
TABKIT_API int16_t FldRef(DbfTable* table, const char* name)
{
    return tk::Guard(int16_t{-1}, [&] { return tk::field::Ref(table, name); });
}

TABKIT_API int16_t FldNRef(DbfTable* table, int16_t field)
{
    return tk::Guard(int16_t{-1}, [&] { return tk::field::NRef(table, field); });
}

TABKIT_API int16_t FldCount(DbfTable* table)
{
    return tk::Guard(int16_t{0}, [&] { return tk::field::Count(table); });
}

// Unlike its neighbours this returns a status, not a value; the name goes out through `out`.
TABKIT_API int16_t FldName(DbfTable* table, int16_t field, char* out)
{
    return tk::GuardStatus([&] { return tk::field::Name(table, field, out); });
}

TABKIT_API uint8_t FldType(DbfTable* table, int16_t field)
{
    return tk::Guard(uint8_t{0xFF}, [&] { return tk::field::Type(table, field); });
}

TABKIT_API int16_t FldWidth(DbfTable* table, int16_t field)
{
    return tk::Guard(int16_t{-1}, [&] { return tk::field::Width(table, field); });
}

TABKIT_API int16_t FldDecimals(DbfTable* table, int16_t field)
{
    return tk::Guard(int16_t{-1}, [&] { return tk::field::Decimals(table, field); });
}

TABKIT_API char* FldPtr(DbfTable* table, int16_t field)
{
    return tk::Guard(static_cast<char*>(nullptr), [&] { return tk::field::Ptr(table, field); });
}

TABKIT_API char* FldPtr2(DbfTable* table, int16_t field)
{
    return tk::Guard(static_cast<char*>(nullptr), [&] { return tk::field::Ptr2(table, field); });
}

TABKIT_API uint8_t FldRefType(DbfTable* table, const char* name)
{
    return tk::Guard(uint8_t{0xFF}, [&] { return tk::field::RefType(table, name); });
}

TABKIT_API int16_t FldRefWidth(DbfTable* table, const char* name)
{
    return tk::Guard(int16_t{-1}, [&] { return tk::field::RefWidth(table, name); });
}

TABKIT_API char* FldRefPtr(DbfTable* table, const char* name)
{
    return tk::Guard(static_cast<char*>(nullptr), [&] { return tk::field::RefPtr(table, name); });
}

TABKIT_API char* FldRefPtr2(DbfTable* table, const char* name)
{
    return tk::Guard(static_cast<char*>(nullptr), [&] { return tk::field::RefPtr2(table, name); });
}

}  // extern "C"
