// Movement and search on the current .NDX index: top, bottom, skip, find and seek.
// Each loads the record it reaches into the record buffer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "index/index_ops.h"
#include "index/key_form.h"
#include "ndx/ndx_slot.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::index {

namespace {

constexpr uint8_t kDeletedFlag = '*';

int16_t LoadCursorRecord(DbfTable* table, const IndexBlock& block)
{
    const int32_t n = int32_t(block.cursor.recno);
    return (n > 0 && RecordLoad(table, n) == n) ? 0 : TK_ERR_FAILED;
}

bool IsEmpty(IndexBlock& block)
{
    ndx::Cursor probe;
    return block.tree->Top(probe) == ndx::Status::NotFound;
}

}  // namespace

int16_t NdxTop(DbfTable* table)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_FAILED;
    if (block->tree->Top(block->cursor) != ndx::Status::Ok) return TK_ERR_FAILED;
    return LoadCursorRecord(table, *block);
}

int16_t NdxBottom(DbfTable* table)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_FAILED;
    if (block->tree->Bottom(block->cursor) != ndx::Status::Ok) return TK_ERR_FAILED;
    return LoadCursorRecord(table, *block);
}

int16_t NdxSkip(DbfTable* table, int32_t n)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_FAILED;
    if (n == 0) return TK_SKIP_MOVED;
    // A move by the record count or more ends at the first or last key at once.
    if (std::llabs(int64_t(n)) >= int64_t(DbfReccount(table))) {
        int16_t st = n < 0 ? NdxTop(table) : NdxBottom(table);
        if (st == 0) return n < 0 ? TK_SKIP_TOP : TK_SKIP_BOTTOM;
        return IsEmpty(*block) ? int16_t(-110) : TK_ERR_FAILED;
    }
    ndx::SkipOutcome outcome;
    bool lost = false;
    ndx::Status st = block->tree->Skip(block->cursor, n, &outcome, &lost);
    if (st == ndx::Status::NotFound) return lost ? TK_ERR_FAILED : int16_t(-110);
    if (st != ndx::Status::Ok) return TK_ERR_FAILED;
    if (LoadCursorRecord(table, *block) != 0) return TK_ERR_FAILED;
    return int16_t(outcome);
}

int32_t NdxFind(DbfTable* table, int16_t, const uint8_t* key, int16_t* seekStatus, int32_t recno)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr || key == nullptr) return TK_ERR_FAILED;
    ndx::SeekOutcome outcome;
    uint32_t found = 0;
    if (block->tree->Find(block->cursor, key, block->keyLength, uint32_t(std::max(recno, 0)), &outcome,
                          &found) != ndx::Status::Ok)
        return TK_ERR_FAILED;
    if (seekStatus) *seekStatus = int16_t(outcome);
    return int32_t(found);
}

// A seek key is the text up to its NUL, cut to the key length, for a character
// index, or the 8-byte double of a numeric or date index.
int16_t NdxSeek(DbfTable* table, const void* key)
{
    if (table->slotCount <= 0) return TK_ERR_NO_INDEX;
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_NO_SLOT;
    const uint8_t* search = static_cast<const uint8_t*>(key);
    const size_t length = block->numericKey ? sizeof(double)
                                            : strnlen(static_cast<const char*>(key), block->keyLength);
    ndx::SeekOutcome outcome;
    uint32_t found = 0;
    if (block->tree->Find(block->cursor, search, length, 0, &outcome, &found) != ndx::Status::Ok)
        return TK_ERR_FAILED;
    if (found == 0) {
        // Past the last key: stand on the last key's record (an empty index leaves
        // the table where it was).
        if (block->cursor.recno != 0) LoadCursorRecord(table, *block);
        return TK_SEEK_LAST_KEY;
    }
    if (RecordLoad(table, int32_t(found)) != int32_t(found)) return TK_ERR_FAILED;
    if (!settings::Deleted() || table->record[0] != kDeletedFlag) return int16_t(outcome);

    // SET DELETED: go on to the first record that is not deleted and check that its
    // key still matches the search key.
    const size_t compare = block->numericKey ? sizeof(double) : length;
    std::vector<uint8_t> stored(block->keyLength);
    for (;;) {
        if (table->record[0] != kDeletedFlag) {
            if (StoredKey(*block, stored.data()) != 0) return TK_ERR_FAILED;
            if (ndx::CompareKeys(block->numericKey ? ndx::KeyKind::Numeric : ndx::KeyKind::Character, search,
                                 stored.data(), compare) != 0)
                return TK_SEEK_NEXT_GREATER;
            return (block->numericKey || length == block->keyLength) ? TK_SEEK_FOUND : TK_SEEK_FOUND_SHORTER;
        }
        ndx::SkipOutcome moved;
        if (block->tree->Skip(block->cursor, 1, &moved) != ndx::Status::Ok) return TK_ERR_FAILED;
        if (LoadCursorRecord(table, *block) != 0) return TK_ERR_FAILED;
        if (moved != ndx::SkipOutcome::Moved) return TK_SEEK_LAST_KEY;
    }
}

}  // namespace tk::index
