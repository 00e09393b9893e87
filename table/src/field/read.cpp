// Reading fields of the record buffer: copies, dates, numbers and truth values.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "field/field_access.h"
#include "settings/settings.h"

namespace {

using tk::field::FieldAt;
using tk::field::FieldSlot;
using tk::field::kStoredDateLength;

// CvtAsciiToDouble reads no more than this many characters anyway.
constexpr size_t kMaxNumberText = 49;

// The field's bytes and a NUL; trailing blanks go when `trim` is set.
char* CopyOut(const FieldSlot& slot, char* out, bool trim)
{
    // An empty slot stands for a null table, a bad number or a field outside the record, so the
    // callers below need no checks of their own. `out` must hold the field's width plus one byte.
    if (!slot || out == nullptr) return nullptr;
    std::memcpy(out, slot.bytes, slot.width);
    out[slot.width] = '\0';
    // Trimming works on the copy, never on the record, and needs the NUL written above because it
    // is given no length.
    return trim ? tk::StrTrimRight(out) : out;
}

bool IsTrueLetter(uint8_t c)
{
    return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1';
}

}  // namespace

namespace tk::field {

// Whether trailing blanks stay depends on the padding setting at the time of the call: with
// padding on, a 5-byte field holding AB and three blanks is copied whole.
char* Copy(DbfTable* table, int16_t field, char* out)
{
    return CopyOut(FieldAt(table, field), out, !tk::settings::Padding());
}

// Keeps trailing blanks whatever the padding setting says.
char* Copy2(DbfTable* table, int16_t field, char* out)
{
    return CopyOut(FieldAt(table, field), out, false);
}

// The caller decides for this call alone: `pad` of 0 trims, any other value keeps the blanks.
char* CopyAndPad(DbfTable* table, int16_t field, char* out, int16_t pad)
{
    return CopyOut(FieldAt(table, field), out, pad == 0);
}

// Formats the stored CCYYMMDD text by the date format setting. A field of another type gives null,
// the same as a missing one. `out` must have room for the formatted date, whose length depends on
// that setting.
char* CopyDate(DbfTable* table, int16_t field, char* out)
{
    const auto slot = FieldAt(table, field);
    if (!slot || slot.Type() != 'D' || out == nullptr) return nullptr;
    // A date field of a foreign table may be narrower than a stored date: the
    // missing characters read as blanks instead of as the next field's bytes.
    char date[kStoredDateLength + 1];
    std::memset(date, ' ', kStoredDateLength);
    // Bounded on both sides: a field of 6 bytes fills six characters and leaves two blanks, and a
    // field wider than eight gives only its first eight.
    std::memcpy(date, slot.bytes, std::min(slot.width, kStoredDateLength));
    date[kStoredDateLength] = '\0';
    // The format is held in a local string so that the pointer passed on stays valid during the
    // conversion.
    const std::string picture = tk::settings::DateFormat();
    return convert::DateToChar(date, picture.c_str(), out);
}

// Does not look at the field's type, so digits in a character field are read as a number too. A
// result of 0 can mean a stored zero or no such field; callers who must tell them apart have to
// check the field first.
double Value(DbfTable* table, int16_t field)
{
    const auto slot = FieldAt(table, field);
    if (!slot) return 0.0;
    // The length is passed because the field has no terminator: without it, digits of the
    // following field could be read into the number. Capping at 49 also keeps the cast to int16_t
    // in range.
    return convert::AsciiToDouble(reinterpret_cast<const char*>(slot.bytes),
                                  int16_t(std::min(slot.width, kMaxNumberText)));
}

// Tests the first byte only and not the type, so a character field beginning with Y gives 1 as
// well. The width test comes first because a zero-width slot may point just past the record's end.
int16_t True(DbfTable* table, int16_t field)
{
    const auto slot = FieldAt(table, field);
    return (slot && slot.width > 0 && IsTrueLetter(slot.bytes[0])) ? 1 : 0;
}

// The Ref readers search the descriptors by name on each call; a loop over many records is cheaper
// with the number fetched once through Ref.
char* RefCopy(DbfTable* table, const char* name, char* out)
{
    return Copy(table, Ref(table, name), out);
}

char* RefCopy2(DbfTable* table, const char* name, char* out)
{
    return Copy2(table, Ref(table, name), out);
}

char* RefCopyAndPad(DbfTable* table, const char* name, char* out, int16_t pad)
{
    return CopyAndPad(table, Ref(table, name), out, pad);
}

char* RefCopyDate(DbfTable* table, const char* name, char* out)
{
    return CopyDate(table, Ref(table, name), out);
}

// An unknown name reads as 0, just like a field that holds zero.
double RefValue(DbfTable* table, const char* name)
{
    return Value(table, Ref(table, name));
}

int16_t RefTrue(DbfTable* table, const char* name)
{
    return True(table, Ref(table, name));
}

}  // namespace tk::field

extern "C" {

// A null result means nothing was copied; otherwise the text is in the caller's buffer.
TABKIT_API char* FldCopy(DbfTable* table, int16_t field, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::Copy(table, field, out); });
}

TABKIT_API char* FldCopy2(DbfTable* table, int16_t field, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::Copy2(table, field, out); });
}

TABKIT_API char* FldCopyAndPad(DbfTable* table, int16_t field, char* out, int16_t pad)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::CopyAndPad(table, field, out, pad); });
}

TABKIT_API char* FldCopyDate(DbfTable* table, int16_t field, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::CopyDate(table, field, out); });
}

// Guard's 0.0 equals Value's own answer for a missing field, so the result alone does not reveal a
// failure.
TABKIT_API double FldValue(DbfTable* table, int16_t field)
{
    return tk::Guard(0.0, [&] { return tk::field::Value(table, field); });
}

// Returns 0 both for a false field and for one that cannot be read.
TABKIT_API int16_t FldTrue(DbfTable* table, int16_t field)
{
    return tk::Guard(int16_t{0}, [&] { return tk::field::True(table, field); });
}

TABKIT_API char* FldRefCopy(DbfTable* table, const char* name, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::RefCopy(table, name, out); });
}

TABKIT_API char* FldRefCopy2(DbfTable* table, const char* name, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::RefCopy2(table, name, out); });
}

TABKIT_API char* FldRefCopyAndPad(DbfTable* table, const char* name, char* out, int16_t pad)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::RefCopyAndPad(table, name, out, pad); });
}

TABKIT_API char* FldRefCopyDate(DbfTable* table, const char* name, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::field::RefCopyDate(table, name, out); });
}

TABKIT_API double FldRefValue(DbfTable* table, const char* name)
{
    return tk::Guard(0.0, [&] { return tk::field::RefValue(table, name); });
}

TABKIT_API int16_t FldRefTrue(DbfTable* table, const char* name)
{
    return tk::Guard(int16_t{0}, [&] { return tk::field::RefTrue(table, name); });
}

}  // extern "C"
