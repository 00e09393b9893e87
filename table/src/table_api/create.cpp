// Creating a table from field definitions.  Every definition is checked before any
// file is touched.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/c_guard.h"
#include "base/status.h"
#include "convert/ascii.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "dbf/table.h"
#include "memo/memo_hooks.h"
#include "os/file_handle.h"
#include "settings/settings.h"
#include "table_api/table_api.h"

namespace tk {
namespace {

constexpr int kMaxFields = (INT16_MAX - int(dbf::kHeaderSize) - 1) / int(dbf::kDescriptorSize);

struct Layout {
    uint32_t recordLength = 1;
    bool hasMemo = false;
};

// The width a type letter allows; 0 for a letter that is no field type.  D, L and M
// have one width only, C and N a largest one.
int16_t ClampWidth(char type, int16_t width)
{
    switch (type) {
        case 'C':
            return std::min<int16_t>(width, 254);
        case 'N':
            return std::min<int16_t>(width, 20);
        case 'D':
            return 8;
        case 'L':
            return 1;
        case 'M':
            return 10;
        default:
            return 0;
    }
}

// Checks the definitions, writes the clamped widths back into them and gives the
// upper-case names in `names`; fails with -5.
Status CheckFields(int16_t count, FldDef* fields, Layout* layout, std::vector<std::string>* names)
{
    constexpr Status kBadField = Status::Invalid(TK_ERR_NO_FIELD);
    if (fields == nullptr || count < 1 || count > kMaxFields) return kBadField;
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        FldDef& f = fields[i];
        size_t length = strnlen(f.name, sizeof f.name);
        if (length < 1 || length > dbf::kMaxNameLength) return kBadField;
        // A descriptor that begins with the end mark would end the descriptors for
        // every reader of the file, this engine included.
        if (uint8_t(f.name[0]) == dbf::kDescriptorEnd) return kBadField;
        std::string name(f.name, length);
        for (char& c : name) c = ascii::ToUpper(c);
        if (!seen.insert(name).second) return kBadField;
        if (f.width < 1 && f.type != 'D' && f.type != 'L' && f.type != 'M') return kBadField;
        int16_t width = ClampWidth(f.type, f.width);
        if (width == 0) return kBadField;
        if (f.decimals < 0 || f.decimals > UINT8_MAX) return kBadField;
        f.width = width;
        layout->recordLength += uint32_t(width);
        if (f.type == 'M') layout->hasMemo = true;
        names->push_back(std::move(name));
    }
    return layout->recordLength <= uint32_t(INT16_MAX) ? Status::Ok() : kBadField;
}

uint8_t SignatureOf(int16_t databaseType, bool hasMemo)
{
    if (!hasMemo) return dbf::kSigPlain;
    if (databaseType == TK_DB_DBASE4) return dbf::kSigDb4Memo;
    if (databaseType == TK_DB_FOXPRO) return dbf::kSigFoxMemo;
    return dbf::kSigDb3Memo;
}

// The whole new file: header, descriptors, 0x0D, 0x1A.
std::vector<uint8_t> NewTableImage(int16_t count, const FldDef* fields,
                                   const std::vector<std::string>& names, const Layout& layout,
                                   int16_t databaseType)
{
    const size_t headerLength = dbf::kHeaderSize + dbf::kDescriptorSize * size_t(count) + 1;
    std::vector<uint8_t> image(headerLength + 1, 0);
    os::Date today = os::Today();
    dbf::Header h;
    h.signature = SignatureOf(databaseType, layout.hasMemo);
    h.updateYear = uint8_t(today.year % 100);
    h.updateMonth = uint8_t(today.month);
    h.updateDay = uint8_t(today.day);
    h.headerLength = uint16_t(headerLength);
    h.recordLength = uint16_t(layout.recordLength);
    h.Encode(std::span<uint8_t, dbf::kHeaderSize>(image.data(), dbf::kHeaderSize));
    for (int i = 0; i < count; ++i) {
        FldDef stored = fields[i];
        std::memset(stored.name, 0, sizeof stored.name);
        std::memcpy(stored.name, names[size_t(i)].data(), names[size_t(i)].size());
        uint8_t* at = image.data() + dbf::kHeaderSize + dbf::kDescriptorSize * size_t(i);
        dbf::EncodeDescriptor(stored,
                              std::span<uint8_t, dbf::kDescriptorSize>(at, dbf::kDescriptorSize));
    }
    image[headerLength - 1] = dbf::kDescriptorEnd;
    image[headerLength] = dbf::kFileEnd;
    return image;
}

Status WriteStatus(int error)
{
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return Status::Refused(TK_ERR_ACCESS);
        case EBADF:
            return Status::Io(TK_ERR_BAD_HANDLE);
        case EIO:
        case ENOSPC:
        case EDQUOT:
            return Status::Io(TK_ERR_WRITE_FAULT);
        default:
            return Status::Io(TK_ERR_OS);
    }
}

}  // namespace

Status table_api::Create(const char* name, int16_t fieldCount, FldDef* fields, int16_t databaseType,
                         int16_t memoBlockSize, DbfTable** out)
{
    *out = nullptr;
    auto path = path::TablePath(name);
    Layout layout;
    std::vector<std::string> names;
    Status result = path ? CheckFields(fieldCount, fields, &layout, &names)
                         : Status::NotFound(TK_ERR_NOT_FOUND);
    if (result.ok())
        result = WriteNewTable(path->c_str(),
                               NewTableImage(fieldCount, fields, names, layout, databaseType));
    if (!result.ok()) return result;
    if (layout.hasMemo) {
        std::string memo =
            path::NewMemoPath(*path, SignatureOf(databaseType, true) == dbf::kSigFoxMemo);
        // A memo file that cannot be made shows in the open's status.
        (void)memo_hooks::CreateFile(memo.c_str(), path->c_str(), databaseType, memoBlockSize);
    }
    return table_api::Open(path->c_str(), settings::DefaultOpenMode(), out);
}

namespace {

// The exported form: the handle, with the status where the caller asked for it.
DbfTable* CreateReporting(const char* name, int16_t fieldCount, FldDef* fields, int16_t* status,
                          int16_t databaseType, int16_t memoBlockSize)
{
    DbfTable* table = nullptr;
    const Status result =
        table_api::Create(name, fieldCount, fields, databaseType, memoBlockSize, &table);
    if (status != nullptr) *status = result.code();
    return table;
}

}  // namespace

// Writes the new file; a file it made but could not fill is removed again, while its
// exclusive share lock still keeps every other open out, so that a failed create
// leaves no empty or partial table behind.
Status WriteNewTable(const char* path, const std::vector<uint8_t>& image)
{
    os::FileHandle handle = os::kNoFile;
    if (const Status made = os::CreateFile(path, &handle); !made.ok())
        return Status::Fail(made.code(), Cause::Io);
    os::File file(handle);
    errno = 0;
    Status result = os::WriteAt(file.get(), image.data(), image.size(), 0) == int64_t(image.size())
                        ? Status::Ok()
                        : WriteStatus(errno);
    if (!result.ok()) ::unlink(path);
    if (!file.Reset().ok() && result.ok()) {
        ::unlink(path);
        result = Status::Io(TK_ERR_WRITE_FAULT);
    }
    return result;
}

}  // namespace tk

extern "C" {

TABKIT_API DbfTable* DbfCreateFile(const char* name, int16_t fieldCount, FldDef* fields,
                                   int16_t* status, int16_t databaseType, int16_t memoBlockSize)
{
    return tk::GuardOut(status, static_cast<DbfTable*>(nullptr), [&] {
        return tk::CreateReporting(name, fieldCount, fields, status, databaseType, memoBlockSize);
    });
}

TABKIT_API DbfTable* DbfCreate(const char* name, int16_t fieldCount, FldDef* fields,
                               int16_t* status)
{
    return tk::GuardOut(status, static_cast<DbfTable*>(nullptr), [&] {
        return tk::CreateReporting(name, fieldCount, fields, status, TK_DB_DBASE3, 0);
    });
}

}  // extern "C"
