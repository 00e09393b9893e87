// Opening a table: the header and descriptors are checked before anything is taken
// for a table, so that no field can reach outside the record buffer.
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "memo/memo_hooks.h"
#include "settings/settings.h"
#include "dbf/table.h"
#include "dbf/block.h"
#include "dbf/header.h"
#include "dbf/path.h"

namespace tk {
namespace {

constexpr int kHeaderReadTries = 10;
constexpr uint16_t kMinHeaderLength = dbf::kHeaderSize + 1;

// Closes what an unsuccessful open took and reports its status.
DbfTable* FailOpen(DbfTable* table, int16_t code, int16_t* status)
{
    if (status) *status = code;
    if (table != nullptr) {
        ReleaseMemo(table);
        if (table->tableFile != os::kNoFile) os::CloseFile(table->tableFile);
        FreeTable(table);
    }
    return nullptr;
}

int16_t ReadHeader(DbfTable* table, dbf::Header* out)
{
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    for (int i = 0; i < kHeaderReadTries; ++i) {
        if (os::ReadAt(table->tableFile, bytes.data(), bytes.size(), 0) == int64_t(bytes.size())) {
            *out = dbf::Header::Decode(bytes);
            return 0;
        }
    }
    return TK_ERR_READ_HEADER;
}

int16_t CheckHeader(const dbf::Header& h)
{
    if (!dbf::IsKnownSignature(h.signature)) return TK_ERR_NOT_TABLE;
    if (h.headerLength < kMinHeaderLength || h.headerLength > INT16_MAX) return TK_ERR_NOT_TABLE;
    if (h.recordLength == 0 || h.recordLength > INT16_MAX) return TK_ERR_NOT_TABLE;
    if (h.recordCount > INT32_MAX) return TK_ERR_NOT_TABLE;
    return 0;
}

// Reads the descriptor area and finds its end mark: descriptors follow each other
// from offset 32 until a 0x0D where the next one would begin.
int16_t ReadDescriptors(DbfTable* table, const dbf::Header& h, std::vector<FldDef>* out)
{
    std::vector<uint8_t> area(h.headerLength - dbf::kHeaderSize);
    if (os::ReadAt(table->tableFile, area.data(), area.size(), dbf::kHeaderSize) !=
        int64_t(area.size()))
        return TK_ERR_READ_HEADER;
    size_t at = 0;
    while (at < area.size() && area[at] != dbf::kDescriptorEnd) {
        if (at + dbf::kDescriptorSize > area.size()) return TK_ERR_READ_HEADER;
        FldDef field;
        dbf::DecodeDescriptor(std::span<const uint8_t, dbf::kDescriptorSize>(&area[at],
                                                                             dbf::kDescriptorSize),
                              &field);
        out->push_back(field);
        at += dbf::kDescriptorSize;
    }
    if (at >= area.size() || out->empty()) return TK_ERR_READ_HEADER;
    size_t widths = 1;
    for (const FldDef& f : *out) widths += size_t(f.width);
    return widths <= h.recordLength ? 0 : TK_ERR_READ_HEADER;
}

bool HasMemoFields(const DbfTable* table)
{
    for (int i = 0; i < table->fieldCount; ++i)
        if (table->fields[i].type == 'M') return true;
    return false;
}

void TakeHeader(DbfTable* table, const dbf::Header& h)
{
    table->signature = h.signature;
    table->updateYear = h.updateYear;
    table->updateMonth = h.updateMonth;
    table->updateDay = h.updateDay;
    table->recordCount = int32_t(h.recordCount);
    table->headerLength = int16_t(h.headerLength);
    table->recordLength = int16_t(h.recordLength);
}

// Header and descriptors, checked, and the buffers sized for them; 0 or a status.
int16_t ReadLayout(DbfTable* table)
{
    dbf::Header header;
    std::vector<FldDef> fields;
    int16_t code = 0;
    if ((code = ReadHeader(table, &header)) != 0 || (code = CheckHeader(header)) != 0 ||
        (code = ReadDescriptors(table, header, &fields)) != 0)
        return code;
    TakeHeader(table, header);
    if (AllocTableBuffers(table, int16_t(fields.size())) != 0) return TK_ERR_NO_MEMORY;
    std::memcpy(table->fields, fields.data(), sizeof(FldDef) * fields.size());
    SetFieldPointers(table);
    return 0;
}

// Every step of an open after the name check.  `*out` receives the control block as
// soon as it exists, so that whatever fails later is released by the caller.
int16_t OpenTable(const std::string& path, int16_t openMode, DbfTable** out)
{
    DbfTable* table = *out = NewTable();
    if (table == nullptr) return TK_ERR_NO_MEMORY;
    int16_t code = os::OpenFile(path.c_str(), openMode, os::FileRole::Table, &table->tableFile);
    if (code != 0) {
        table->tableFile = os::kNoFile;
        return code;
    }
    table->openMode = openMode;
    table->heldLock = -1;
    table->heldLockType = settings::DefaultLockType();
    table->recno = 1;
    if ((code = ReadLayout(table)) != 0) return code;

    if (table->recordCount > 0) {
        DbfTop(table);
    } else {
        std::memset(table->record, 0, size_t(table->recordLength));
        table->noRecord = true;
    }
    if (HasMemoFields(table)) {
        std::string memo = path::ExistingMemoPath(path, table->signature == dbf::kSigFoxMemo);
        if ((code = memo_hooks::OpenFile(table, memo.c_str(), openMode)) != 0) return code;
    }
    // An unregistered table would never be closed by DbfCloseAll.
    return RegistryAdd(table, path.c_str()) == 0 ? 0 : TK_ERR_NO_MEMORY;
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API DbfTable* DbfOpen(const char* name, int16_t openMode, int16_t* status)
{
    using namespace tk;
    DbfTable* table = nullptr;
    int16_t code = 0;
    try {
        auto path = path::TablePath(name);
        code = path ? OpenTable(*path, openMode, &table) : TK_ERR_NOT_FOUND;
    } catch (const std::bad_alloc&) {
        code = TK_ERR_NO_MEMORY;
    }
    if (code != 0) return FailOpen(table, code, status);
    if (status) *status = 0;
    return table;
}

TABKIT_API DbfTable* DbfUse(const char* name)
{
    int16_t status = 0;
    return DbfOpen(name, tk::settings::DefaultOpenMode(), &status);
}

TABKIT_API int16_t DbfGetDatabaseType(DbfTable* table)
{
    switch (uint8_t(table->signature)) {
    case tk::dbf::kSigPlain:
    case tk::dbf::kSigDb3Memo: return TK_DB_DBASE3;
    case tk::dbf::kSigDb4Memo: return TK_DB_DBASE4;
    case tk::dbf::kSigFoxMemo: return TK_DB_FOXPRO;
    default: return -1;
    }
}

}  // extern "C"
