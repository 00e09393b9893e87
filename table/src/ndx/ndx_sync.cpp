// Putting an .NDX index's position on the table's current record, as it is stored:
// the record's stored bytes give the key, the record buffer stays as it is.  Only an
// allocation failure is reported; a record that cannot be read or keyed leaves the
// index without a position, from which its next move starts at an edge.
#include <cstring>
#include <new>
#include <vector>

#include "index/key_form.h"
#include "ndx/ndx_engine.h"

namespace tk::ndx {

Status NdxEngine::Sync(DbfTable* table, IndexBlock& block)
{
    cursor_.Reset();
    const int32_t n = table->recno;
    if (n < 1 || n > table->recordCount) return Status::Ok();
    const size_t length = size_t(uint16_t(table->recordLength));
    std::vector<uint8_t> pending;
    std::vector<uint8_t> key;
    try {
        pending.assign(table->record.data(), table->record.data() + length);
        key.resize(block.keyLength);
    } catch (const std::bad_alloc&) {
        return Status::NoMemory();  // the index has no position; its next move starts from an edge
    }
    bool keyed = os::ReadAt(table->tableFile.get(), table->record.data(), length,
                            RecordPosition(table, n)) == int64_t(length);
    // The record buffer is given back on every path, an allocation failure of the key
    // included.
    Status result;
    try {
        keyed = keyed && index::StoredKey(block, key.data()).ok();
    } catch (const std::bad_alloc&) {
        keyed = false;
        result = Status::NoMemory();
    }
    std::memcpy(table->record.data(), pending.data(), length);
    table->recno = n;
    if (!keyed) return result;
    SeekOutcome outcome;
    uint32_t found = 0;
    try {
        (void)tree_->Find(cursor_, key.data(), block.keyLength, uint32_t(n), &outcome, &found);
    } catch (const std::bad_alloc&) {
        cursor_.Reset();
        return Status::NoMemory();
    }
    return Status::Ok();
}

}  // namespace tk::ndx
