/*
 * Looks up field descriptors by name or number and reads the current record's field bytes as raw
 * data, a number or a truth value. The descriptor readers go through ValidField, and FieldNumber
 * and FieldTrue build on FieldBytes, so a bad field number or an empty record buffer ends in a
 * neutral result instead of an access.
 */
#include "expr/record_access.h"

#include <algorithm>
#include <cstring>

#include "convert/convert.h"
#include "dbf/table.h"
#include "expr/bytecode.h"
#include "expr/lexer.h"
#include "tabkit.h"

namespace tk::expr {
namespace {

// FldValue reads at most this many characters of a field.
constexpr int32_t kMaxNumberText = 49;

// Checks against both the declared count and the descriptors really held, as the two may differ.
bool ValidField(const DbfTable* table, int32_t field)
{
    return table != nullptr && field >= 0 && field < table->fieldCount &&
           size_t(field) < table->fields.size();
}

}  // namespace

int32_t FindField(const DbfTable* table, const char* name, size_t length)
{
    // An overlong name is refused, not cut, which also keeps the copy below inside `upper`.
    if (table == nullptr || table->fields.empty() || length == 0 || length > kMaxFieldName ||
        IsBlank(name[0]))
        return -1;
    char upper[kMaxFieldName + 1] = {};
    for (size_t i = 0; i < length; ++i) upper[i] = ascii::ToUpper(name[i]);
    for (int32_t f = 0; f < table->fieldCount; ++f) {
        const char* stored = table->fields[f].name;
        // Lengths must agree too, so NAME does not find NAMES. Only the wanted name is
        // upper-cased; a stored name with lower-case letters never matches.
        if (strnlen(stored, sizeof table->fields[f].name) == length &&
            std::memcmp(stored, upper, length) == 0)
            return f;
    }
    return -1;
}

uint8_t FieldType(const DbfTable* table, int32_t field)
{
    return ValidField(table, field) ? static_cast<uint8_t>(table->fields[field].type) : 0;
}

int32_t FieldWidth(const DbfTable* table, int32_t field)
{
    return ValidField(table, field) ? table->fields[field].width : -1;
}

int32_t FieldDecimals(const DbfTable* table, int32_t field)
{
    return ValidField(table, field) ? table->fields[field].decimals : -1;
}

const uint8_t* FieldBytes(const DbfTable* table, int32_t field)
{
    if (!ValidField(table, field) || size_t(field) >= table->fieldOffsets.size() ||
        table->record.empty())
        return nullptr;
    return table->FieldData(field);
}

double FieldNumber(const DbfTable* table, int32_t field)
{
    const uint8_t* bytes = FieldBytes(table, field);
    int32_t width = FieldWidth(table, field);
    if (bytes == nullptr || width <= 0) return 0;
    return convert::AsciiToDouble(reinterpret_cast<const char*>(bytes),
                                  static_cast<int16_t>(std::min(width, kMaxNumberText)));
}

bool FieldTrue(const DbfTable* table, int32_t field)
{
    const uint8_t* bytes = FieldBytes(table, field);
    if (bytes == nullptr || FieldWidth(table, field) <= 0) return false;
    // strchr also finds the terminating NUL of its string, so without the second test a zero byte
    // would count as true.
    return std::strchr("TtYy1", bytes[0]) != nullptr && bytes[0] != '\0';
}

}  // namespace tk::expr
