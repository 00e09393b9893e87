// Writing fields of the record buffer.  Every writer changes the buffer only; a
// rejected value never reaches past the field, and a writer given a negative count
// leaves the field as it was.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "field/field_access.h"
#include "settings/settings.h"

namespace tk::field {

bool IsBlankStoredDate(const char* date)
{
    return std::all_of(date, date + kStoredDateLength, [](char c) { return c == ' '; });
}

// CvtDateToIndex reads each part as a C integer, so it would take ' 2024 3 5' or
// '+0240315'; a stored date must be digits throughout, and then a real day.
bool IsValidStoredDate(const char* date)
{
    if (!std::all_of(date, date + kStoredDateLength, [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    char copy[kStoredDateLength + 1];
    std::memcpy(copy, date, kStoredDateLength);
    copy[kStoredDateLength] = '\0';
    double julian = 0.0;
    return convert::DateToIndex(copy, &julian) == 0;
}

}  // namespace tk::field

namespace {

using tk::field::FieldAt;
using tk::field::FieldSlot;
using tk::field::kStoredDateLength;

using tk::Status;

constexpr Status kWritten = Status::Ok();
constexpr Status kBadDate = Status::Invalid(TK_ERR_DATE);
constexpr Status kTooWide = Status::Invalid(TK_ERR_TOO_WIDE);
constexpr Status kNoValue = Status::Invalid(TK_ERR_NO_VALUE);
constexpr Status kNoField = Status::NotFound(TK_ERR_NO_FIELD);

void Blank(const FieldSlot& slot)
{
    std::memset(slot.bytes, ' ', slot.width);
}

// `n` is at most the field's width.
Status StoreText(const FieldSlot& slot, const char* text, size_t n)
{
    Blank(slot);
    std::memcpy(slot.bytes, text, n);
    return kWritten;
}

// Judged on exactly n characters; the field is blank unless they are a stored date.
Status StoreDate(const FieldSlot& slot, const char* text, size_t n)
{
    Blank(slot);
    if (n != kStoredDateLength) return kBadDate;
    if (tk::field::IsBlankStoredDate(text)) return kWritten;
    if (!tk::field::IsValidStoredDate(text)) return kBadDate;
    std::memcpy(slot.bytes, text, kStoredDateLength);
    return kWritten;
}

Status StoreLogical(const FieldSlot& slot, int16_t value)
{
    if (slot.width == 0) return kNoField;
    slot.bytes[0] = value != 0 ? 'Y' : 'N';
    return kWritten;
}

Status StoreNumber(const FieldSlot& slot, double value)
{
    // A descriptor's width is one byte, so the stack buffer serves every table
    // opened from a file; only a hand-made definition can be wider.
    char small[tk::field::kMaxDescriptorWidth + 1];
    std::string large;
    char* text = small;
    if (slot.width > tk::field::kMaxDescriptorWidth) {
        large.resize(slot.width + 1);
        text = large.data();
    }
    const int16_t fits =
        tk::convert::DoubleToAscii(value, int16_t(slot.width), slot.Decimals(), text);
    std::memcpy(slot.bytes, text, slot.width);
    return (fits != 0 || slot.width == 0 || text[0] == '*') ? kTooWide : kWritten;
}

// FldReplace with n characters of `value` for C, M and D fields.
Status StoreByType(const FieldSlot& slot, const void* value, size_t n)
{
    const auto* text = static_cast<const char*>(value);
    switch (slot.Type()) {
        case 'C':
        case 'M':
            return StoreText(slot, text, n);
        case 'D':
            return StoreDate(slot, text, n);
        case 'L':
            return StoreLogical(slot, tk::field::ValueAt<int16_t>(value));
        case 'N':
            return StoreNumber(slot, tk::field::ValueAt<double>(value));
        default:
            return kNoField;
    }
}

}  // namespace

namespace tk::field {

Status Replace(DbfTable* table, int16_t field, const void* value)
{
    const auto slot = FieldAt(table, field);
    if (!slot) return kNoField;
    if (value == nullptr) return kNoValue;
    const bool isText = slot.Type() == 'C' || slot.Type() == 'M' || slot.Type() == 'D';
    const size_t n = isText ? strnlen(static_cast<const char*>(value), slot.width) : 0;
    return StoreByType(slot, value, n);
}

Status ReplaceCount(DbfTable* table, int16_t field, const void* value, int16_t count)
{
    const auto slot = FieldAt(table, field);
    if (!slot) return kNoField;
    if (value == nullptr || count < 0) return kNoValue;
    return StoreByType(slot, value, std::min(size_t(count), slot.width));
}

Status ReplaceNum(DbfTable* table, int16_t field, const double* value)
{
    const auto slot = FieldAt(table, field);
    if (!slot) return kNoField;
    if (value == nullptr) return kNoValue;
    return StoreNumber(slot, *value);
}

Status ReplaceLog(DbfTable* table, int16_t field, const int16_t* value)
{
    const auto slot = FieldAt(table, field);
    if (!slot) return kNoField;
    if (value == nullptr) return kNoValue;
    return StoreLogical(slot, *value);
}

Status ReplaceDate(DbfTable* table, int16_t field, const char* text)
{
    const auto slot = FieldAt(table, field);
    if (!slot || slot.Type() != 'D') return kNoField;
    if (text == nullptr) return kNoValue;
    // The picture is had before the field is blanked, so that running out of memory
    // for it leaves the field as it was.
    const std::string picture = tk::settings::DateFormat();
    Blank(slot);
    char date[kStoredDateLength + 1] = {};
    tk::convert::CharToDate(text, picture.c_str(), date);
    // A blank text converts to a blank date, which is refused here: callers rely on
    // a non-zero status to notice that no date was given.
    if (slot.width < kStoredDateLength || !tk::field::IsValidStoredDate(date)) return kBadDate;
    std::memcpy(slot.bytes, date, kStoredDateLength);
    return kWritten;
}

Status ReplaceDirect(DbfTable* table, int16_t field, const void* bytes, int16_t count)
{
    const auto slot = FieldAt(table, field);
    if (!slot) return kNoField;
    if (bytes == nullptr || count < 0) return kNoValue;
    return StoreText(slot, static_cast<const char*>(bytes), std::min(size_t(count), slot.width));
}

Status RefReplace(DbfTable* table, const char* name, const void* value)
{
    return Replace(table, Ref(table, name), value);
}

Status RefReplaceCount(DbfTable* table, const char* name, const void* value, int16_t count)
{
    return ReplaceCount(table, Ref(table, name), value, count);
}

Status RefReplaceNum(DbfTable* table, const char* name, const double* value)
{
    return ReplaceNum(table, Ref(table, name), value);
}

Status RefReplaceLog(DbfTable* table, const char* name, const int16_t* value)
{
    return ReplaceLog(table, Ref(table, name), value);
}

Status RefReplaceDate(DbfTable* table, const char* name, const char* text)
{
    return ReplaceDate(table, Ref(table, name), text);
}

Status RefReplaceDirect(DbfTable* table, const char* name, const void* bytes, int16_t count)
{
    return ReplaceDirect(table, Ref(table, name), bytes, count);
}

}  // namespace tk::field

extern "C" {

TABKIT_API int16_t FldReplace(DbfTable* table, int16_t field, const void* value)
{
    return tk::GuardStatus([&] { return tk::field::Replace(table, field, value); });
}

TABKIT_API int16_t FldReplaceCount(DbfTable* table, int16_t field, const void* value, int16_t count)
{
    return tk::GuardStatus([&] { return tk::field::ReplaceCount(table, field, value, count); });
}

TABKIT_API int16_t FldReplaceNum(DbfTable* table, int16_t field, const double* value)
{
    return tk::GuardStatus([&] { return tk::field::ReplaceNum(table, field, value); });
}

TABKIT_API int16_t FldReplaceLog(DbfTable* table, int16_t field, const int16_t* value)
{
    return tk::GuardStatus([&] { return tk::field::ReplaceLog(table, field, value); });
}

TABKIT_API int16_t FldReplaceDate(DbfTable* table, int16_t field, const char* text)
{
    return tk::GuardStatus([&] { return tk::field::ReplaceDate(table, field, text); });
}

TABKIT_API int16_t FldReplaceDirect(DbfTable* table, int16_t field, const void* bytes,
                                    int16_t count)
{
    return tk::GuardStatus([&] { return tk::field::ReplaceDirect(table, field, bytes, count); });
}

TABKIT_API int16_t FldRefReplace(DbfTable* table, const char* name, const void* value)
{
    return tk::GuardStatus([&] { return tk::field::RefReplace(table, name, value); });
}

TABKIT_API int16_t FldRefReplaceCount(DbfTable* table, const char* name, const void* value,
                                      int16_t count)
{
    return tk::GuardStatus([&] { return tk::field::RefReplaceCount(table, name, value, count); });
}

TABKIT_API int16_t FldRefReplaceNum(DbfTable* table, const char* name, const double* value)
{
    return tk::GuardStatus([&] { return tk::field::RefReplaceNum(table, name, value); });
}

TABKIT_API int16_t FldRefReplaceLog(DbfTable* table, const char* name, const int16_t* value)
{
    return tk::GuardStatus([&] { return tk::field::RefReplaceLog(table, name, value); });
}

TABKIT_API int16_t FldRefReplaceDate(DbfTable* table, const char* name, const char* text)
{
    return tk::GuardStatus([&] { return tk::field::RefReplaceDate(table, name, text); });
}

TABKIT_API int16_t FldRefReplaceDirect(DbfTable* table, const char* name, const void* bytes,
                                       int16_t count)
{
    return tk::GuardStatus([&] { return tk::field::RefReplaceDirect(table, name, bytes, count); });
}

}  // extern "C"
