// Renaming a field in the table file.  The descriptor in memory changes only once
// the file holds the new name, so a failed write leaves both as they were.
#include <cstring>

#include "base/c_guard.h"
#include "dbf/header.h"
#include "field/field_access.h"

namespace {

using tk::field::kMaxNameLength;

using tk::Status;

constexpr Status kFailed = Status::Io();
constexpr Status kNoValue = Status::Invalid(TK_ERR_NO_VALUE);
constexpr Status kNoField = Status::NotFound(TK_ERR_NO_FIELD);
constexpr Status kNotExclusive = Status::Refused(TK_ERR_ACCESS);

uint64_t NameOffset(int16_t field)
{
    return tk::dbf::kHeaderSize + uint64_t(field) * tk::dbf::kDescriptorSize +
           tk::dbf::kDescOffName;
}

bool NameTakenByOther(const DbfTable* table, int16_t field, std::string_view name)
{
    for (int16_t i = 0; i < table->fieldCount; ++i)
        if (i != field && tk::field::StoredName(table->fields[i]) == name) return true;
    return false;
}

// Writes all eleven name bytes, NUL-padded.  The eleventh is written too: a foreign
// file may hold an eleventh character there, which would otherwise join a new name of
// ten characters when the table is opened again.
bool WriteNameBytes(DbfTable* table, int16_t field, const char* name)
{
    char bytes[tk::dbf::kDescNameSize] = {};
    std::memcpy(bytes, name, strnlen(name, kMaxNameLength));
    return tk::os::WriteAt(table->tableFile.get(), bytes, sizeof bytes, NameOffset(field)) ==
           int64_t(sizeof bytes);
}

}  // namespace

namespace tk::field {

Status ChangeName(DbfTable* table, int16_t field, const char* name)
{
    if (table == nullptr) return kNoField;
    if (table->openMode != TK_OPEN_EXCLUSIVE) return kNotExclusive;
    const auto slot = tk::field::FieldAt(table, field);
    if (!slot) return kNoField;
    if (name == nullptr) return kNoValue;
    char upper[kMaxNameLength + 1];
    tk::field::UpperName(name, upper);
    // A name that is empty, begins with a blank or belongs to another field could never
    // be found by name again; one that begins with the descriptors' end mark would end
    // the descriptors for every reader.
    if (upper[0] == '\0' || upper[0] == ' ' || uint8_t(upper[0]) == tk::dbf::kDescriptorEnd ||
        NameTakenByOther(table, field, upper))
        return kNoField;

    // The descriptor in memory still holds the old name, so the header rewrite
    // changes nothing but the date and count.
    if (!tk::HeaderWrite(table, 0).ok()) return kFailed;
    FldDef& def = table->fields[field];
    if (!WriteNameBytes(table, field, upper)) {
        WriteNameBytes(table, field, def.name);  // best effort: the old bytes back
        return kFailed;
    }
    std::memset(def.name, 0, sizeof def.name);
    std::memcpy(def.name, upper, kMaxNameLength);
    return Status::Ok();
}

Status RefChangeName(DbfTable* table, const char* name, const char* newName)
{
    return ChangeName(table, Ref(table, name), newName);
}

}  // namespace tk::field

extern "C" {

TABKIT_API int16_t FldChangeName(DbfTable* table, int16_t field, const char* name)
{
    return tk::GuardStatus([&] { return tk::field::ChangeName(table, field, name); });
}

TABKIT_API int16_t FldRefChangeName(DbfTable* table, const char* name, const char* newName)
{
    return tk::GuardStatus([&] { return tk::field::RefChangeName(table, name, newName); });
}

}  // extern "C"
