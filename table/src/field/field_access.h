// Field access inside the engine: finding a field's bytes in the record buffer
// safely, and the checks that the field writers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dbf/header.h"
#include "dbf/table.h"

namespace tk::field {

// One field of the current record buffer.  `def` is null when the field number names
// no field, or when the field's bytes would not lie inside the record buffer (a
// descriptor or pointer that went wrong must never let an access reach past it).
struct FieldSlot {
    const FldDef* def = nullptr;
    uint8_t* bytes = nullptr;  // the field's first byte in the record buffer
    size_t width = 0;          // bytes of the field, at most the record's length

    explicit operator bool() const { return def != nullptr; }
    char Type() const { return def->type; }
    int16_t Decimals() const { return def->decimals; }
};

FieldSlot FieldAt(DbfTable* table, int16_t field);

// The number of the field named `name` (any case), or -1 (the body of FldRef).
int16_t Ref(DbfTable* table, const char* name);

// The bodies of FldValue and FldTrue: field `field`'s number, 0 when it is none; and
// 1 when a logical field holds one of the true letters, else 0.
double Value(DbfTable* table, int16_t field);
int16_t True(DbfTable* table, int16_t field);

// Number text never needs more than this: a width in a descriptor is one byte.
inline constexpr size_t kMaxDescriptorWidth = 255;

using dbf::kMaxNameLength;

// The first `kMaxNameLength` characters of `name` in upper case (ASCII only, so the
// host's locale never changes which field a name finds).
void UpperName(const char* name, char (&out)[kMaxNameLength + 1]);

// The name a descriptor holds; never reads past its 12 bytes.
inline std::string_view StoredName(const FldDef& def)
{
    return {def.name, strnlen(def.name, sizeof def.name)};
}

// A value the caller passed by an untyped pointer, which need not be aligned.
template <typename T>
T ValueAt(const void* value)
{
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

// "CCYYMMDD" inside a record.
inline constexpr size_t kStoredDateLength = 8;

// A stored date "CCYYMMDD": exactly eight decimal digits that form a valid date.
bool IsValidStoredDate(const char* date);

// Eight blanks, the stored form of a blank date.
bool IsBlankStoredDate(const char* date);

}  // namespace tk::field
