// Writing the record buffer to the file and keeping every open index in step.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/c_guard.h"
#include "cursor/append.h"
#include "cursor/key_changes.h"
#include "cursor/record_keys.h"
#include "dbf/header.h"
#include "index/index_write_lock.h"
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

// Record n as it is stored into `stored`, and its keys, one per slot, in slot order;
// the record buffer is left as it was.  Fails when the stored record cannot be read.
Status StoredRecord(DbfTable* table, int32_t n, std::vector<uint8_t>* stored,
                    std::vector<Key>* keys)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    stored->assign(table->record.data(), table->record.data() + length);  // the pending one
    const bool read = os::ReadAt(table->tableFile.get(), table->record.data(), length,
                                 RecordPosition(table, n)) == int64_t(length);
    for (int16_t s = 0; read && s < table->slotCount; ++s) keys->push_back(KeyOf(table, s, n));
    if (read)
        std::swap_ranges(stored->begin(), stored->end(), table->record.data());
    else
        std::memcpy(table->record.data(), stored->data(), length);
    return read ? Status::Ok() : Status::Io();
}

bool WriteStored(DbfTable* table, int32_t n, const uint8_t* bytes)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    if (os::WriteAt(table->tableFile.get(), bytes, length, RecordPosition(table, n)) !=
        int64_t(length)) {
        ReadAheadDrop(table);  // the file's bytes are unknown now
        return false;
    }
    RecordStored(table, n, 0, bytes, length);
    return true;
}

// A new record: its bytes, the new count and its keys as one change (AppendWithKeys).
// A failed append leaves the buffer as it was.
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
    int32_t first = -1;
    if (Status appended = AppendWithKeys(table, table->record.data(), 1, true, &first);
        !appended.ok()) {
        std::memcpy(table->record.data(), original, length);
        return appended;
    }
    table->recno = first;
    table->noRecord = false;
    return Status::Ok();
}

// An existing record, with its keys in every open index, as one change: every index's
// write byte is taken first, then the stored record is read for its old keys (nothing
// is written when it cannot be), the record written and each key replaced.  A key
// change that fails takes back the keys already changed and the record's bytes.
Status RewriteRecord(DbfTable* table, int32_t n)
{
    if (n <= 0) return Status::Invalid();
    if (n > table->recordCount) (void)HeaderReload(table);
    if (n > table->recordCount) return Status::NotFound();
    BlankNuls(table);
    const bool keyed = table->slotCount > 0;
    index::IndexWriteLocks indexLocks(table);
    std::vector<Key> oldKeys;
    std::vector<uint8_t> stored;
    if (keyed) {
        TK_TRY(indexLocks.Acquire());
        TK_TRY(StoredRecord(table, n, &stored, &oldKeys));
    }
    if (!WriteStored(table, n, table->record.data())) return Status::Io();
    const int16_t dirty = table->dirty;
    table->dirty = 1;
    if (keyed) {
        record_keys::KeyChanges changes(table);
        const Status keys = record_keys::ChangeKeys(table, n, 1, &oldKeys, changes);
        if (!keys.ok()) {
            const bool undone = changes.Undo().ok();
            const bool restored = WriteStored(table, n, stored.data());
            if (restored) table->dirty = dirty;
            return undone && restored ? keys : record_keys::OutOfStep();
        }
    }
    table->recno = n;
    table->noRecord = false;
    return Status::Ok();
}

Status WriteRecord(DbfTable* table, int32_t n)
{
    return n == 0 ? AppendRecord(table) : RewriteRecord(table, n);
}

Status FlushWrite(DbfTable* table, int32_t n)
{
    // A record that could not be taken back whole is flushed too.
    const Status written = WriteRecord(table, n);
    const bool flushed = os::Flush(table->tableFile.get()).ok();
    if (!written.ok()) return written;
    return flushed ? Status::Ok() : Status::Io();
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfWriteRec(DbfTable* table, int32_t record)
{
    return tk::Guard<int16_t>(TK_ERR_FAILED, [&] {
        return tk::record_keys::WriteResult(tk::WriteRecord(table, record));
    });
}

TABKIT_API int16_t DbfFlushWrite(DbfTable* table, int32_t record)
{
    return tk::Guard<int16_t>(
        TK_ERR_FAILED, [&] { return tk::record_keys::WriteResult(tk::FlushWrite(table, record)); });
}

}  // extern "C"
