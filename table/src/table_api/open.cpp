// Opening a table: the header and descriptors are checked before anything is taken
// for a table, so that no field can reach outside the record buffer.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/c_guard.h"
#include "base/status.h"
#include "cursor/cursor.h"
#include "dbf/block.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "dbf/table.h"
#include "memo/memo_hooks.h"
#include "settings/settings.h"
#include "table_api/open_hook.h"
#include "table_api/owned_table.h"
#include "table_api/table_api.h"

namespace tk {
namespace {

constexpr int kHeaderReadTries = 10;
constexpr uint16_t kMinHeaderLength = dbf::kHeaderSize + 1;

Status ReadHeader(const DbfTable* table, dbf::Header* out)
{
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    for (int i = 0; i < kHeaderReadTries; ++i) {
        if (os::ReadAt(table->tableFile.get(), bytes.data(), bytes.size(), 0) ==
            int64_t(bytes.size())) {
            *out = dbf::Header::Decode(bytes);
            return Status::Ok();
        }
    }
    return Status::Io(TK_ERR_READ_HEADER);
}

Status CheckHeader(const dbf::Header& h)
{
    const bool sound = dbf::IsKnownSignature(h.signature) && h.headerLength >= kMinHeaderLength &&
                       h.headerLength <= INT16_MAX && h.recordLength != 0 &&
                       h.recordLength <= INT16_MAX && h.recordCount <= INT32_MAX;
    return sound ? Status::Ok() : Status::Corrupt(TK_ERR_NOT_TABLE);
}

// Reads the descriptor area and finds its end mark: descriptors follow each other
// from offset 32 until a 0x0D where the next one would begin.  A table may have none
// (record length 1: the deletion flags alone, as some writers make for a file whose
// rows carry no attributes).
Status ReadDescriptors(const DbfTable* table, const dbf::Header& h, std::vector<FldDef>* out)
{
    constexpr Status kCorrupt = Status::Corrupt(TK_ERR_READ_HEADER);
    std::vector<uint8_t> area(h.headerLength - dbf::kHeaderSize);
    if (os::ReadAt(table->tableFile.get(), area.data(), area.size(), dbf::kHeaderSize) !=
        int64_t(area.size()))
        return Status::Io(TK_ERR_READ_HEADER);
    size_t at = 0;
    while (at < area.size() && area[at] != dbf::kDescriptorEnd) {
        if (at + dbf::kDescriptorSize > area.size()) return kCorrupt;
        FldDef field;
        dbf::DecodeDescriptor(
            std::span<const uint8_t, dbf::kDescriptorSize>(&area[at], dbf::kDescriptorSize),
            &field);
        out->push_back(field);
        at += dbf::kDescriptorSize;
    }
    if (at >= area.size()) return kCorrupt;
    size_t widths = 1;
    for (const FldDef& f : *out) widths += size_t(f.width);
    return widths <= h.recordLength ? Status::Ok() : kCorrupt;
}

bool HasMemoFields(const DbfTable* table)
{
    for (const FldDef& f : table->fields)
        if (f.type == 'M') return true;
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

// Header and descriptors, checked, and the buffers sized for them.
Status ReadLayout(DbfTable* table)
{
    dbf::Header header;
    std::vector<FldDef> fields;
    TK_TRY(ReadHeader(table, &header));
    TK_TRY(CheckHeader(header));
    TK_TRY(ReadDescriptors(table, header, &fields));
    TakeHeader(table, header);
    TakeFields(table, std::move(fields));
    return Status::Ok();
}

// Every step of an open after the name check.  Whatever fails releases what was taken
// with the block.
Status OpenTable(const std::string& path, int16_t openMode, OwnedTable* out)
{
    OwnedTable table(new DbfTable);
    os::FileHandle file = os::kNoFile;
    Status opened = os::OpenFile(path.c_str(), openMode, os::FileRole::Table, &file);
    // A table that an interrupted sort was putting in place is put there first.
    if (!opened.ok() && open_hook::FinishForMissingTable(path))
        opened = os::OpenFile(path.c_str(), openMode, os::FileRole::Table, &file);
    TK_TRY(opened);
    (void)table->tableFile.Reset(file);
    table->openMode = openMode;
    table->heldLock = -1;
    table->heldLockType = settings::DefaultLockType();
    table->recno = 1;
    TK_TRY(open_hook::FinishInterrupted(path, table.get()));
    TK_TRY(ReadLayout(table.get()));

    // The record buffer is zero-filled; it stays so for an empty table.
    if (table->recordCount > 0)
        (void)cursor::Top(table.get());
    else
        table->noRecord = true;
    if (HasMemoFields(table.get())) {
        std::string memo = path::ExistingMemoPath(path, table->signature == dbf::kSigFoxMemo);
        TK_TRY(memo_hooks::OpenFile(table.get(), memo.c_str(), openMode));
    }
    // An unregistered table would never be closed by DbfCloseAll.
    TK_TRY(RegistryAdd(table.get(), path.c_str()));
    *out = std::move(table);
    return Status::Ok();
}

}  // namespace

Status table_api::Open(const char* name, int16_t openMode, DbfTable** out)
{
    OwnedTable table;
    auto path = path::TablePath(name);
    Status result = path ? OpenTable(*path, openMode, &table) : Status::NotFound(TK_ERR_NOT_FOUND);
    *out = table.release();
    return result;
}

namespace {

int16_t DatabaseType(const DbfTable* table)
{
    switch (uint8_t(table->signature)) {
        case dbf::kSigPlain:
        case dbf::kSigDb3Memo:
            return TK_DB_DBASE3;
        case dbf::kSigDb4Memo:
            return TK_DB_DBASE4;
        case dbf::kSigFoxMemo:
            return TK_DB_FOXPRO;
        default:
            return -1;
    }
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API DbfTable* DbfOpen(const char* name, int16_t openMode, int16_t* status)
{
    return tk::GuardOut(status, static_cast<DbfTable*>(nullptr), [&] {
        DbfTable* table = nullptr;
        const tk::Status result = tk::table_api::Open(name, openMode, &table);
        if (status != nullptr) *status = result.code();
        return table;
    });
}

TABKIT_API DbfTable* DbfUse(const char* name)
{
    return tk::Guard(static_cast<DbfTable*>(nullptr), [&] {
        DbfTable* table = nullptr;
        (void)tk::table_api::Open(name, tk::settings::DefaultOpenMode(), &table);
        return table;
    });
}

TABKIT_API int16_t DbfGetDatabaseType(DbfTable* table)
{
    return tk::Guard(int16_t{-1}, [&] { return tk::DatabaseType(table); });
}

}  // extern "C"
