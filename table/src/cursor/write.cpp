// Writing the record buffer to the file and keeping every open index in step.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "index/index_hooks.h"
#include "cursor/record_keys.h"
#include "settings/settings.h"
#include "dbf/table.h"
#include "dbf/header.h"

namespace tk {
namespace {

using Key = std::vector<uint8_t>;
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

// The slot's key for the record buffer, followed by the record number; empty when
// the slot has no compiled key or the evaluation fails.
Key KeyOf(DbfTable* table, int16_t slot, int32_t n)
{
    const int16_t length = index_hooks::KeyLength(table, slot);
    if (length <= 0) return {};
    Key key(record_keys::BufferSize(length), 0);
    if (index_hooks::EvaluateKey(table, slot, key.data(), int16_t(length + 1)) != 0) return {};
    record_keys::PutRecno(key.data(), length, n);
    return key;
}

// The keys of record n as it is stored, one per slot, in slot order; the record
// buffer is left as it was.  False when the stored record cannot be read.
bool StoredKeys(DbfTable* table, int32_t n, std::vector<Key>* keys)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    std::vector<uint8_t> pending(table->record.data(), table->record.data() + length);
    bool read = os::ReadAt(table->tableFile.get(), table->record.data(), length, RecordPosition(table, n)) ==
                int64_t(length);
    for (int16_t s = 0; read && s < table->slotCount; ++s) keys->push_back(KeyOf(table, s, n));
    std::memcpy(table->record.data(), pending.data(), length);
    return read;
}

// Hands the written record's keys to every open slot; false when any hook failed.
bool UpdateIndexes(DbfTable* table, int32_t n, bool isNew, const std::vector<Key>& oldKeys)
{
    bool ok = true;
    const int16_t remembered = table->currentSlot;
    for (int16_t s = 0; s < table->slotCount; ++s) {
        if (index_hooks::Select(table, s) != 0) continue;
        Key key = KeyOf(table, s, n);
        if (key.empty()) {
            ok = ok && index_hooks::KeyLength(table, s) <= 0;
            continue;
        }
        int16_t result = 0;
        if (isNew) {
            result = index_hooks::InsertKey(table, key.data(), n);
        } else if (size_t(s) < oldKeys.size() && !oldKeys[size_t(s)].empty()) {
            result = index_hooks::UpdateKey(table, n, oldKeys[size_t(s)].data(), key.data());
        } else {
            result = -1;
        }
        if (result < 0) ok = false;
    }
    index_hooks::Select(table, remembered);
    return ok;
}

int16_t WriteRecord(DbfTable* table, int32_t n)
{
    bool isNew = false;
    if (n == 0) {
        n = DbfAllocRec(table, 0, 1);
        isNew = true;
        if (n > 0) {
            table->record[0] = dbf::kLiveFlag;
            if (HasMemoSignature(table)) BlankMemoFields(table);
        }
    }
    if (n <= 0) return -1;
    if (n > table->recordCount) HeaderReload(table);
    if (n > table->recordCount) return -1;

    const size_t length = size_t(uint16_t(table->recordLength));
    if (!settings::AllowNulls()) std::replace(table->record.data(), table->record.data() + length, uint8_t{0}, uint8_t{' '});
    std::vector<Key> oldKeys;
    bool keysOk = true;
    if (!isNew && table->slotCount > 0) keysOk = StoredKeys(table, n, &oldKeys);

    if (os::WriteAt(table->tableFile.get(), table->record.data(), length, RecordPosition(table, n)) != int64_t(length))
        return -1;
    table->dirty = 1;
    table->recno = n;
    table->noRecord = false;
    if (table->slotCount > 0 && !UpdateIndexes(table, n, isNew, oldKeys)) keysOk = false;
    // The record stands either way; a failed index update is reported so that the
    // caller knows the index no longer matches.
    return keysOk ? 0 : -1;
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfWriteRec(DbfTable* table, int32_t record)
{
    try {
        return tk::WriteRecord(table, record);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

TABKIT_API int16_t DbfFlushWrite(DbfTable* table, int32_t record)
{
    // A record whose index update failed is written all the same; it is flushed too.
    const bool written = DbfWriteRec(table, record) == 0;
    const bool flushed = tk::os::Flush(table->tableFile.get()) == 0;
    return written && flushed ? 0 : -1;
}

}  // extern "C"
