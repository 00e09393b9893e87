// Creating tables from other tables: from an open table's structure, from a table file's,
// and from a structure-extended table, whose records each describe one field:
//
//   field       type  width  decimals
//   FIELD_NAME  C     10     0         the field name
//   FIELD_TYPE  C     1      0         the type letter
//   FIELD_LEN   N     3      0         the width
//   FIELD_DEC   N     3      0         the decimals
#include "ops/create_from.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/c_guard.h"
#include "cursor/cursor.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "field/field_access.h"
#include "memo/memo_hooks.h"
#include "memo/memo_layout.h"
#include "ops/table_files.h"
#include "settings/settings.h"
#include "table_api/table_api.h"

namespace tk::ops {
namespace {

constexpr int kMaxFields = 1022;  // what a header length of 16 bits can describe

const std::array<FldDef, 4> kExtendedFields = {{
    {"FIELD_NAME", 'C', 10, 0},
    {"FIELD_TYPE", 'C', 1, 0},
    {"FIELD_LEN", 'N', 3, 0},
    {"FIELD_DEC", 'N', 3, 0},
}};

// The block size the source's memo file header gives (dBASE IV and FoxPro); the
// default when it cannot be read.
int16_t MemoBlockSizeOf(const DbfTable* source, bool foxpro)
{
    std::array<uint8_t, memo::kDb4HeaderCopySize> bytes{};
    if (!source->memoFile.isOpen() ||
        os::ReadAt(source->memoFile.get(), bytes.data(), bytes.size(), 0) != int64_t(bytes.size()))
        return int16_t(memo::kDefaultBlockSize);
    uint32_t size = memo::kDefaultBlockSize;
    if (foxpro) {
        memo::FptHeader h;
        if (memo::DecodeFptHeader(bytes, &h).ok()) size = h.blockSize;
    } else {
        memo::Db4Header h;
        if (memo::DecodeDb4Header(bytes, &h).ok()) size = h.blockSize;
    }
    return size <= uint32_t(INT16_MAX) ? int16_t(size) : int16_t(memo::kDefaultBlockSize);
}

// A width or decimals value of the structure-extended table as a 16-bit number, cut
// toward zero; nothing for a value outside that range.
std::optional<int16_t> SmallInteger(double value)
{
    if (!std::isfinite(value) || value <= double(INT16_MIN) - 1 || value >= double(INT16_MAX) + 1)
        return std::nullopt;
    return int16_t(std::trunc(value));
}

// The definition that the current record of the structure-extended table gives.
bool DefinitionOf(DbfTable* ext, const int16_t (&at)[4], FldDef* out)
{
    FldDef d{};
    const auto name = field::FieldAt(ext, at[0]);
    const auto type = field::FieldAt(ext, at[1]);
    if (!name || !type || name.width == 0 || type.width == 0) return false;
    // The name ends at its first blank; one that begins with a blank is no name.
    const size_t width = std::min(name.width, dbf::kMaxNameLength);
    size_t length = 0;
    while (length < width && name.bytes[length] != ' ' && name.bytes[length] != '\0') ++length;
    if (length == 0) return false;
    std::memcpy(d.name, name.bytes, length);
    d.type = char(type.bytes[0]);
    const auto fieldWidth = SmallInteger(field::Value(ext, at[2]));
    const auto fieldDecimals = SmallInteger(field::Value(ext, at[3]));
    if (!fieldWidth || !fieldDecimals) return false;
    d.width = *fieldWidth;  // FldDef is packed: its members take values, never pointers
    d.decimals = *fieldDecimals;
    *out = d;
    return true;
}

DbfTable* CreateFromExtended(const char* name, DbfTable* ext)
{
    if (name == nullptr || ext == nullptr) return nullptr;
    (void)HeaderReload(ext);
    const int32_t n = ext->recordCount;
    if (n < 1 || n > kMaxFields) return nullptr;
    int16_t at[4];
    for (size_t i = 0; i < kExtendedFields.size(); ++i)
        if ((at[i] = field::Ref(ext, kExtendedFields[i].name)) < 0) return nullptr;
    std::vector<FldDef> defs(static_cast<size_t>(n));
    if (!cursor::Top(ext).ok()) return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        // Records hidden by SET DELETED leave definitions out: the table is not made.
        if (ext->noRecord || !DefinitionOf(ext, at, &defs[size_t(i)])) return nullptr;
        if (i + 1 < n && cursor::Skip(ext, 1) != TK_SKIP_MOVED) return nullptr;
    }
    DbfTable* made = nullptr;
    (void)table_api::Create(name, int16_t(n), defs.data(), TK_DB_DBASE3,
                            int16_t(settings::MemoBlockSize()), &made);
    return made;
}

DbfTable* CreateExtended(const char* name)
{
    std::array<FldDef, 4> defs = kExtendedFields;
    DbfTable* made = nullptr;
    (void)table_api::Create(name, int16_t(defs.size()), defs.data(), TK_DB_DBASE3,
                            int16_t(settings::MemoBlockSize()), &made);
    return made;
}

// The kind and memo block size a table made from `source` takes: its signature's, and
// the block size of its memo file's header.
struct NewKind {
    int16_t databaseType = TK_DB_DBASE3;
    int16_t blockSize = int16_t(memo::kDefaultBlockSize);
    uint8_t signature = dbf::kSigPlain;
    bool hasMemo = false;
};

NewKind KindOf(const DbfTable* source)
{
    NewKind kind;
    if (uint8_t(source->signature) == dbf::kSigDb4Memo) {
        kind.databaseType = TK_DB_DBASE4;
        kind.blockSize = MemoBlockSizeOf(source, false);
    } else if (uint8_t(source->signature) == dbf::kSigFoxMemo) {
        kind.databaseType = TK_DB_FOXPRO;
        kind.blockSize = MemoBlockSizeOf(source, true);
    }
    for (const FldDef& f : source->fields) kind.hasMemo = kind.hasMemo || f.type == 'M';
    if (kind.hasMemo)
        kind.signature = kind.databaseType == TK_DB_DBASE4   ? dbf::kSigDb4Memo
                         : kind.databaseType == TK_DB_FOXPRO ? dbf::kSigFoxMemo
                                                             : dbf::kSigDb3Memo;
    return kind;
}

// The whole file of an empty table with the descriptors of `source` as they are stored
// (name, type, width, decimals) and its record length, so that every record image of
// the source is one of the new table too.
std::vector<uint8_t> ImageLike(const DbfTable* source, uint8_t signature)
{
    const size_t count = source->fields.size();
    const size_t headerLength = dbf::kHeaderSize + dbf::kDescriptorSize * count + 1;
    std::vector<uint8_t> image(headerLength + 1, 0);
    const os::Date today = os::Today();
    dbf::Header h;
    h.signature = signature;
    h.updateYear = uint8_t(today.year % 100);
    h.updateMonth = uint8_t(today.month);
    h.updateDay = uint8_t(today.day);
    h.headerLength = uint16_t(headerLength);
    h.recordLength = uint16_t(source->recordLength);
    h.Encode(std::span<uint8_t, dbf::kHeaderSize>(image.data(), dbf::kHeaderSize));
    for (size_t i = 0; i < count; ++i) {
        uint8_t* at = image.data() + dbf::kHeaderSize + dbf::kDescriptorSize * i;
        dbf::EncodeDescriptor(source->fields[i],
                              std::span<uint8_t, dbf::kDescriptorSize>(at, dbf::kDescriptorSize));
    }
    image[headerLength - 1] = dbf::kDescriptorEnd;
    image[headerLength] = dbf::kFileEnd;
    return image;
}

int16_t CreateFromFile(const char* sourceName, const char* name)
{
    OpenedTable source;
    if (const Status opened = source.Open(sourceName, TK_OPEN_READONLY); !opened.ok())
        return opened.code();
    int16_t status = 0;
    OpenedTable made;
    made.Reset(CreateFromHandle(source.get(), name, &status));
    return made.get() != nullptr ? TK_OK : TK_ERR_SORT;
}

}  // namespace

Status CreateLike(const DbfTable* source, const char* name, int16_t openMode, OpenedTable* out)
{
    const auto path = path::TablePath(name);
    if (!path) return Status::NotFound(TK_ERR_NOT_FOUND);
    const NewKind kind = KindOf(source);
    TK_TRY(WriteNewTable(path->c_str(), ImageLike(source, kind.signature)));
    const std::string memo =
        kind.hasMemo ? path::NewMemoPath(*path, kind.signature == dbf::kSigFoxMemo) : "";
    if (kind.hasMemo) {
        // A memo file that could not be made is not there (or is another's, untouched).
        if (const Status made = memo_hooks::CreateFile(memo.c_str(), path->c_str(),
                                                       kind.databaseType, kind.blockSize);
            !made.ok()) {
            ::unlink(path->c_str());
            return made;
        }
    }
    const Status opened = out->Open(path->c_str(), openMode);
    if (!opened.ok()) {
        ::unlink(path->c_str());
        if (kind.hasMemo) ::unlink(memo.c_str());
    }
    return opened;
}

Status CheckNewNames(const DbfTable* source, const std::string& path, int16_t refusal)
{
    std::vector<std::string> names = {path};
    if (KindOf(source).hasMemo)
        names.push_back(path::NewMemoPath(path, KindOf(source).signature == dbf::kSigFoxMemo));
    for (const std::string& name : names) {
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && HoldsFile(source, FileId{st.st_dev, st.st_ino}))
            return Status::Fail(refusal);
    }
    return Status::Ok();
}

DbfTable* CreateFromHandle(DbfTable* source, const char* name, int16_t* status)
{
    *status = TK_ERR_FAILED;
    if (source == nullptr) return nullptr;
    OpenedTable made;
    const Status created = CreateLike(source, name, settings::DefaultOpenMode(), &made);
    *status = created.code();
    return made.Release();
}

Status CreateExclusive(DbfTable* source, const char* name, OpenedTable* out)
{
    const Status created = CreateLike(source, name, TK_OPEN_EXCLUSIVE, out);
    if (created.ok() || created.code() == TK_ERR_NO_MEMORY) return created;
    return Status::Fail(TK_ERR_SORT);
}

}  // namespace tk::ops

extern "C" {

TABKIT_API DbfTable* DbfCreateFromHandle(DbfTable* table, const char* name)
{
    return tk::Guard(static_cast<DbfTable*>(nullptr), [&] {
        int16_t status = 0;
        return tk::ops::CreateFromHandle(table, name, &status);
    });
}

TABKIT_API int16_t DbfCreateFromFile(const char* sourceName, const char* name)
{
    return tk::GuardStatus([&] { return tk::ops::CreateFromFile(sourceName, name); });
}

TABKIT_API DbfTable* DbfCreateExtended(const char* name)
{
    return tk::Guard(static_cast<DbfTable*>(nullptr),
                     [&] { return tk::ops::CreateExtended(name); });
}

TABKIT_API DbfTable* DbfCreateFromExtended(const char* name, DbfTable* extended)
{
    return tk::Guard(static_cast<DbfTable*>(nullptr),
                     [&] { return tk::ops::CreateFromExtended(name, extended); });
}

}  // extern "C"
