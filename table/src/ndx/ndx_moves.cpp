// Movement and search on the current .NDX index: top, bottom, skip, find and seek.
// Each loads the record it reaches into the record buffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "index/key_form.h"
#include "ndx/ndx_engine.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::ndx {

namespace {

constexpr uint8_t kDeletedFlag = '*';

}  // namespace

int16_t NdxEngine::LoadCursorRecord(DbfTable* table)
{
    const int32_t n = int32_t(cursor_.recno);
    return (n > 0 && RecordLoad(table, n) == n) ? 0 : TK_ERR_FAILED;
}

int16_t NdxEngine::Top(DbfTable* table, IndexBlock&)
{
    if (!tree_->Top(cursor_).ok()) return TK_ERR_FAILED;
    return LoadCursorRecord(table);
}

int16_t NdxEngine::Bottom(DbfTable* table, IndexBlock&)
{
    if (!tree_->Bottom(cursor_).ok()) return TK_ERR_FAILED;
    return LoadCursorRecord(table);
}

int16_t NdxEngine::Skip(DbfTable* table, IndexBlock& block, int32_t n)
{
    if (n == 0) return TK_SKIP_MOVED;
    // A move by the record count or more ends at the first or last key at once.
    if (std::llabs(int64_t(n)) >= int64_t(DbfReccount(table))) {
        int16_t st = n < 0 ? Top(table, block) : Bottom(table, block);
        if (st == 0) return n < 0 ? TK_SKIP_TOP : TK_SKIP_BOTTOM;
        Cursor probe;
        return tree_->Top(probe).Is(Cause::NotFound) ? int16_t(-110) : TK_ERR_FAILED;
    }
    SkipOutcome outcome;
    bool lost = false;
    const Status st = tree_->Skip(cursor_, n, &outcome, &lost);
    if (st.Is(Cause::NotFound)) return lost ? TK_ERR_FAILED : int16_t(-110);
    if (!st.ok()) return TK_ERR_FAILED;
    if (LoadCursorRecord(table) != 0) return TK_ERR_FAILED;
    return int16_t(outcome);
}

int32_t NdxEngine::Find(IndexBlock& block, const uint8_t* key, int16_t* seekStatus, int32_t recno)
{
    if (key == nullptr) return TK_ERR_FAILED;
    SeekOutcome outcome;
    uint32_t found = 0;
    if (!tree_->Find(cursor_, key, block.keyLength, uint32_t(std::max(recno, 0)), &outcome, &found)
             .ok())
        return TK_ERR_FAILED;
    if (seekStatus) *seekStatus = int16_t(outcome);
    return int32_t(found);
}

// A seek key is the text up to its NUL, cut to the key length, for a character
// index, or the 8-byte double of a numeric or date index.
int16_t NdxEngine::Seek(DbfTable* table, IndexBlock& block, const void* key)
{
    const uint8_t* search = static_cast<const uint8_t*>(key);
    const size_t length =
        block.numericKey ? sizeof(double) : strnlen(static_cast<const char*>(key), block.keyLength);
    SeekOutcome outcome;
    uint32_t found = 0;
    if (!tree_->Find(cursor_, search, length, 0, &outcome, &found).ok()) return TK_ERR_FAILED;
    if (found == 0) {
        // Past the last key: stand on the last key's record (an empty index leaves
        // the table where it was).
        if (cursor_.recno != 0) LoadCursorRecord(table);
        return TK_SEEK_LAST_KEY;
    }
    if (RecordLoad(table, int32_t(found)) != int32_t(found)) return TK_ERR_FAILED;
    if (!settings::Deleted() || table->record.data()[0] != kDeletedFlag) return int16_t(outcome);

    // SET DELETED: go on to the first record that is not deleted and check that its
    // key still matches the search key.
    const size_t compare = block.numericKey ? sizeof(double) : length;
    std::vector<uint8_t> stored(block.keyLength);
    for (;;) {
        if (table->record.data()[0] != kDeletedFlag) {
            if (!index::StoredKey(block, stored.data()).ok()) return TK_ERR_FAILED;
            if (CompareKeys(block.numericKey ? KeyKind::Numeric : KeyKind::Character, search,
                            stored.data(), compare) != 0)
                return TK_SEEK_NEXT_GREATER;
            return (block.numericKey || length == block.keyLength) ? TK_SEEK_FOUND
                                                                   : TK_SEEK_FOUND_SHORTER;
        }
        SkipOutcome moved;
        if (!tree_->Skip(cursor_, 1, &moved).ok()) return TK_ERR_FAILED;
        if (LoadCursorRecord(table) != 0) return TK_ERR_FAILED;
        if (moved != SkipOutcome::Moved) return TK_SEEK_LAST_KEY;
    }
}

}  // namespace tk::ndx
