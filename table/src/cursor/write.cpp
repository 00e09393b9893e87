// Writing the record buffer to the file and keeping every open index in step.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/c_guard.h"
#include "cursor/append.h"
#include "cursor/record_keys.h"
#include "dbf/header.h"
#include "index/index_hooks.h"
#include "settings/settings.h"

namespace tk {
namespace {

using record_keys::Key;
using record_keys::KeyOf;
constexpr size_t kMemoBlockDigits = 10;

bool HasMemoSignature(const DbfTable* table)
{
    const uint8_t s = uint8_t(table->signature);
    return s == dbf::kSigDb3Memo || s == dbf::kSigDb4Memo || s == dbf::kSigFoxMemo;
}

// A new record never carries over the block number of another record's memo.
void BlankMemoFields(DbfTable* table)
{
    for (int i = 0; i < table->fieldCount; ++i) {
        if (table->fields[i].type != 'M') continue;
        size_t n = std::min<size_t>(kMemoBlockDigits, size_t(table->fields[i].width));
        std::memset(table->FieldData(i), ' ', n);
    }
}

void BlankNuls(DbfTable* table)
{
    if (settings::AllowNulls()) return;
    std::replace(table->record.data(), table->record.data() + uint16_t(table->recordLength),
                 uint8_t{0}, uint8_t{' '});
}

// The keys of record n as it is stored, one per slot, in slot order; the record
// buffer is left as it was.  Fails when the stored record cannot be read.
Status StoredKeys(DbfTable* table, int32_t n, std::vector<Key>* keys)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    std::vector<uint8_t> pending(table->record.data(), table->record.data() + length);
    const bool read = os::ReadAt(table->tableFile.get(), table->record.data(), length,
                                 RecordPosition(table, n)) == int64_t(length);
    for (int16_t s = 0; read && s < table->slotCount; ++s) keys->push_back(KeyOf(table, s, n));
    std::memcpy(table->record.data(), pending.data(), length);
    return read ? Status::Ok() : Status::Io();
}

// Hands the rewritten record's keys to every open slot; fails when any hook failed.
Status UpdateIndexes(DbfTable* table, int32_t n, const std::vector<Key>& oldKeys)
{
    Status status = Status::Ok();
    const int16_t remembered = table->currentSlot;
    for (int16_t s = 0; s < table->slotCount; ++s) {
        if (index_hooks::KeyLength(table, s) <= 0 || !index_hooks::Select(table, s).ok()) continue;
        const Key key = KeyOf(table, s, n);
        const bool hadOld = size_t(s) < oldKeys.size() && !oldKeys[size_t(s)].empty();
        if (key.empty() || !hadOld ||
            !index_hooks::UpdateKey(table, n, oldKeys[size_t(s)].data(), key.data()).ok())
            status = Status::Fail();
    }
    (void)index_hooks::Select(table, remembered);
    return status;
}

// A new record: its bytes and the new count under the header lock; while indexes
// are open its record lock is held from before the count until its keys are in.  A
// failed append leaves the buffer as it was.
Status AppendRecord(DbfTable* table)
{
    // The buffer as the caller filled it, for a failed append to give back; the read
    // buffer is free while no record is being read.
    const size_t length = size_t(uint16_t(table->recordLength));
    uint8_t* original = table->incoming.data();
    std::memcpy(original, table->record.data(), length);
    table->record.data()[0] = dbf::kLiveFlag;
    if (HasMemoSignature(table)) BlankMemoFields(table);
    BlankNuls(table);
    const bool keyed = table->slotCount > 0;
    Append append(table);
    if (Status published = append.Publish(table->record.data(), 1, keyed); !published.ok()) {
        std::memcpy(table->record.data(), original, length);
        return published;
    }
    append.ReleaseHeader();
    table->recno = append.first();
    table->noRecord = false;
    return keyed ? record_keys::InsertKeys(table, table->recno, 1) : Status::Ok();
}

// An existing record.  Nothing is written when its stored keys cannot be had: the
// indexes would keep the old keys for the new contents.  A failed index update is
// reported, but the record stands.
Status RewriteRecord(DbfTable* table, int32_t n)
{
    if (n <= 0) return Status::Invalid();
    if (n > table->recordCount) (void)HeaderReload(table);
    if (n > table->recordCount) return Status::NotFound();
    BlankNuls(table);
    std::vector<Key> oldKeys;
    if (table->slotCount > 0) TK_TRY(StoredKeys(table, n, &oldKeys));
    const size_t length = size_t(uint16_t(table->recordLength));
    if (os::WriteAt(table->tableFile.get(), table->record.data(), length,
                    RecordPosition(table, n)) != int64_t(length)) {
        ReadAheadDrop(table);  // the file's bytes are unknown now
        return Status::Io();
    }
    RecordStored(table, n, 0, table->record.data(), length);
    table->dirty = 1;
    table->recno = n;
    table->noRecord = false;
    return table->slotCount > 0 ? UpdateIndexes(table, n, oldKeys) : Status::Ok();
}

Status WriteRecord(DbfTable* table, int32_t n)
{
    return n == 0 ? AppendRecord(table) : RewriteRecord(table, n);
}

Status FlushWrite(DbfTable* table, int32_t n)
{
    // A record whose index update failed is written all the same; it is flushed too.
    const Status written = WriteRecord(table, n);
    const bool flushed = os::Flush(table->tableFile.get()).ok();
    return written.ok() && flushed ? Status::Ok() : Status::Io();
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfWriteRec(DbfTable* table, int32_t record)
{
    return tk::Guard<int16_t>(
        TK_ERR_FAILED, [&] { return tk::WriteRecord(table, record).ok() ? TK_OK : TK_ERR_FAILED; });
}

TABKIT_API int16_t DbfFlushWrite(DbfTable* table, int32_t record)
{
    return tk::Guard<int16_t>(
        TK_ERR_FAILED, [&] { return tk::FlushWrite(table, record).ok() ? TK_OK : TK_ERR_FAILED; });
}

}  // extern "C"
