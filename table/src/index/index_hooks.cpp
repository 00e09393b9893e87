// The index hooks of the record cursor, on the index layer.  Keys pass in their
// stored form: EvaluateKey makes it, the other hooks take it as it is.
#include "index/index_hooks.h"

#include <utility>

#include "index/index_api.h"
#include "index/index_block.h"
#include "index/index_write_lock.h"
#include "index/key_form.h"
#include "tabkit.h"

namespace tk::index_hooks {

namespace {

// Runs a key change on the current index; `none` when none is current.
template <class Result, class Change>
Result OnCurrent(DbfTable* table, Result none, Change change)
{
    IndexBlock* block = index::CurrentBlock(table);
    return block ? change(*block->engine, *block) : none;
}

}  // namespace

int16_t KeyLength(DbfTable* table, int16_t slot)
{
    IndexBlock* block = index::BlockOf(table, slot);
    return (block && block->open() && block->keyExpr) ? int16_t(block->keyLength) : 0;
}

Status EvaluateKey(DbfTable* table, int16_t slot, int32_t n, uint8_t* out, int16_t capacity)
{
    IndexBlock* block = index::BlockOf(table, slot);
    if (block == nullptr || !block->open() || out == nullptr ||
        capacity < int16_t(block->keyLength))
        return Status::Invalid();
    // RECNO() in the key gives the record being keyed, whichever record is current.
    struct KeyedAs {
        DbfTable* table;
        int32_t current;
        ~KeyedAs() { table->recno = current; }
    } keyedAs{table, table->recno};
    table->recno = n;
    return index::StoredKey(*block, out).ok() ? Status::Ok() : Status::Fail();
}

Status Select(DbfTable* table, int16_t slot)
{
    if (slot < 0) {
        if (table->slotCount <= 0) return Status::Invalid();
        table->currentSlot = -1;
        return Status::Ok();
    }
    if (slot >= table->slotCount || slot >= kMaxIndexSlots) return Status::Invalid();
    const IndexBlock* block = table->indexes[slot].get();
    if (block == nullptr || !block->open()) return Status::NotFound(TK_ERR_NO_SLOT);
    table->currentSlot = slot;
    return Status::Ok();
}

int32_t FindKey(DbfTable* table, int16_t restart, const uint8_t* key, int16_t* seekStatus,
                int32_t recno)
{
    (void)restart;  // every find starts from the root
    return OnCurrent(
        table, int32_t(TK_ERR_FAILED), [&](index::IndexEngine& engine, IndexBlock& block) {
            return index::UnderReadLock(table, block.handle(), int32_t(TK_ERR_FAILED),
                                        [&] { return engine.Find(block, key, seekStatus, recno); });
        });
}

Status InsertKey(DbfTable* table, const uint8_t* key, int32_t recno)
{
    return OnCurrent(table, Status::Invalid(), [&](index::IndexEngine& engine, IndexBlock& block) {
        return engine.Insert(table, block, key, recno);
    });
}

Status DeleteKey(DbfTable* table, const uint8_t* key, int32_t recno)
{
    return OnCurrent(table, Status::Invalid(), [&](index::IndexEngine& engine, IndexBlock& block) {
        return engine.Delete(table, block, key, recno);
    });
}

int16_t Top(DbfTable* table)
{
    return index::Top(table);
}
int16_t Bottom(DbfTable* table)
{
    return index::Bottom(table);
}
int16_t Skip(DbfTable* table, int32_t count)
{
    return index::Skip(table, count);
}
void CloseAll(DbfTable* table)
{
    index::CloseAll(table);
}

}  // namespace tk::index_hooks
