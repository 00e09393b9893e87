// Reading and rewriting the header of an open table, and the header lock that
// serialises appends and header rewrites between processes.
#include <array>
#include <cstring>

#include "base/coding.h"
#include "dbf/header.h"
#include "dbf/table.h"

namespace tk {
namespace {

constexpr int kHeaderReloadTries = 11;

bool ReadHeaderBytes(DbfTable* table, uint8_t* bytes)
{
    if (os::ReadAt(table->tableFile.get(), bytes, dbf::kHeaderSize, 0) != int64_t(dbf::kHeaderSize))
        return false;
    std::memcpy(table->headerCopy, bytes, dbf::kHeaderSize);
    table->headerCopied = true;
    return true;
}

// The held record or file lock covers bytes 0 to headerLength - 1 (only a dBASE III
// file lock does), so the header needs no lock of its own.
bool HeldLockCoversHeader(const DbfTable* table)
{
    return table->heldLock >= 0 && table->heldLockOffset == 0 &&
           table->heldLockLength >= uint64_t(uint16_t(table->headerLength));
}

}  // namespace

Status HeaderLock::Acquire(int tries)
{
    if (taken_ || table_->openMode == TK_OPEN_NOHDRLOCK || table_->openMode == TK_OPEN_EXCLUSIVE ||
        HeldLockCoversHeader(table_))
        return Status::Ok();
    const bool shared = table_->openMode == TK_OPEN_READONLY;
    for (int i = 0; i < tries; ++i) {
        if (os::LockRange(table_->tableFile.get(), 0, uint16_t(table_->headerLength),
                          os::HeaderLockTimeoutMs(), shared)
                .ok()) {
            taken_ = true;
            return Status::Ok();
        }
    }
    return Status::Refused(TK_ERR_FAILED);
}

void HeaderLock::Release()
{
    if (!taken_) return;
    (void)os::UnlockRange(table_->tableFile.get(), 0, uint16_t(table_->headerLength));
    taken_ = false;
}

Status HeaderReload(DbfTable* table)
{
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    for (int i = 0; i < kHeaderReloadTries; ++i) {
        if (!ReadHeaderBytes(table, bytes.data())) continue;
        dbf::Header h = dbf::Header::Decode(bytes);
        // The buffers were sized for the layout read at open; a header that now
        // describes another layout is not taken over.
        if (h.headerLength != uint16_t(table->headerLength) ||
            h.recordLength != uint16_t(table->recordLength) || h.recordCount > INT32_MAX)
            return Status::Stale();
        table->signature = h.signature;
        table->updateYear = h.updateYear;
        table->updateMonth = h.updateMonth;
        table->updateDay = h.updateDay;
        if (int32_t(h.recordCount) != table->recordCount) ReadAheadDrop(table);
        table->recordCount = int32_t(h.recordCount);
        return Status::Ok();
    }
    return Status::Io();
}

int32_t RecordCountNow(DbfTable* table)
{
    if (table->openMode != TK_OPEN_EXCLUSIVE) (void)HeaderReload(table);
    return table->recordCount;
}

Status HeaderFetch(DbfTable* table, uint8_t* bytes)
{
    // A copy whose count is not the handle's was left behind by a path that rewrote
    // the header without it; the file is asked then.
    if (table->openMode == TK_OPEN_EXCLUSIVE && table->headerCopied &&
        coding::GetLe32(table->headerCopy + dbf::kOffRecordCount) == uint32_t(table->recordCount)) {
        std::memcpy(bytes, table->headerCopy, dbf::kHeaderSize);
        return Status::Ok();
    }
    return ReadHeaderBytes(table, bytes) ? Status::Ok() : Status::Io();
}

Status HeaderPut(DbfTable* table, uint8_t* bytes)
{
    bytes[dbf::kOffUpdateYear] = table->updateYear;
    bytes[dbf::kOffUpdateMonth] = table->updateMonth;
    bytes[dbf::kOffUpdateDay] = table->updateDay;
    const uint32_t onDisk = coding::GetLe32(bytes + dbf::kOffRecordCount);
    if (table->recordCount > 0 && uint32_t(table->recordCount) > onDisk)
        coding::PutLe32(bytes + dbf::kOffRecordCount, uint32_t(table->recordCount));
    table->headerCopied = false;  // unknown until the write is known to be whole
    if (os::WriteAt(table->tableFile.get(), bytes, dbf::kHeaderSize, 0) !=
        int64_t(dbf::kHeaderSize))
        return Status::Io();
    std::memcpy(table->headerCopy, bytes, dbf::kHeaderSize);
    table->headerCopied = true;
    return Status::Ok();
}

Status HeaderWrite(DbfTable* table, int16_t lock)
{
    HeaderLock headerLock(table);
    if (lock) TK_TRY(headerLock.Acquire(1));
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    TK_TRY(HeaderFetch(table, bytes.data()));
    return HeaderPut(table, bytes.data());
}

}  // namespace tk
