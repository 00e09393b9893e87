// Reading and rewriting the header of an open table, and the header lock that
// serialises appends and header rewrites between processes.
#include <array>

#include "dbf/header.h"
#include "dbf/table.h"

namespace tk {
namespace {

constexpr int kHeaderReloadTries = 11;

bool ReadHeaderBytes(DbfTable* table, std::array<uint8_t, dbf::kHeaderSize>& bytes)
{
    return os::ReadAt(table->tableFile.get(), bytes.data(), bytes.size(), 0) ==
           int64_t(bytes.size());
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
    if (taken_ || table_->openMode == TK_OPEN_NOHDRLOCK || HeldLockCoversHeader(table_))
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
        if (!ReadHeaderBytes(table, bytes)) continue;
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
        table->recordCount = int32_t(h.recordCount);
        return Status::Ok();
    }
    return Status::Io();
}

Status HeaderWrite(DbfTable* table, int16_t lock)
{
    HeaderLock headerLock(table);
    if (lock) TK_TRY(headerLock.Acquire(1));
    std::array<uint8_t, dbf::kHeaderSize> bytes{};
    if (!ReadHeaderBytes(table, bytes)) return Status::Io();
    bytes[dbf::kOffUpdateYear] = table->updateYear;
    bytes[dbf::kOffUpdateMonth] = table->updateMonth;
    bytes[dbf::kOffUpdateDay] = table->updateDay;
    const uint32_t onDisk = dbf::Header::Decode(bytes).recordCount;
    if (table->recordCount > 0 && uint32_t(table->recordCount) > onDisk)
        dbf::PutRecordCount(bytes, uint32_t(table->recordCount));
    return os::WriteAt(table->tableFile.get(), bytes.data(), bytes.size(), 0) ==
                   int64_t(bytes.size())
               ? Status::Ok()
               : Status::Io();
}

}  // namespace tk
