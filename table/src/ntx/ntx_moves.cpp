// Movement and search on the current .NTX index: top, bottom, skip, find, seek and
// the position on the table's record.  The moves and the seek load the record they
// reach; find and sync leave the record buffer as it is.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "convert/ordered_number.h"
#include "ntx/ntx_engine.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::ntx {

namespace {

constexpr uint8_t kDeletedFlag = '*';
// The longest seek text read for a numeric key: digits, sign, point and blanks.
constexpr size_t kMaxNumberText = 512;

// The stored form of a numeric seek text; false when it is no number.
bool NumericSearchKey(const IndexBlock& block, const char* text, std::string* out)
{
    const std::string_view view(text, strnlen(text, kMaxNumberText));
    size_t consumed = 0;
    const double value = ParseDecimalNumber(view, &consumed);
    if (consumed == 0 || view.find_first_not_of(' ', consumed) != std::string_view::npos)
        return false;
    *out = NumericKeyText(value, block.keyLength, block.decimals);
    return true;
}

}  // namespace

int16_t NtxEngine::LoadCursorRecord(DbfTable* table)
{
    const int32_t n = int32_t(cursor_.recno);
    return (n > 0 && RecordLoad(table, n) == n) ? 0 : TK_ERR_FAILED;
}

int16_t NtxEngine::Top(DbfTable* table, IndexBlock&)
{
    if (!tree_->Top(cursor_).ok()) return TK_ERR_FAILED;
    return LoadCursorRecord(table);
}

int16_t NtxEngine::Bottom(DbfTable* table, IndexBlock&)
{
    if (!tree_->Bottom(cursor_).ok()) return TK_ERR_FAILED;
    return LoadCursorRecord(table);
}

int16_t NtxEngine::Skip(DbfTable* table, IndexBlock& block, int32_t n)
{
    if (n == 0) return TK_SKIP_MOVED;
    // A move by the record count or more ends at the first or last key at once.  The
    // count is read again before the shortcut is taken: records another process
    // appended count too.
    const int64_t distance = std::llabs(int64_t(n));
    if (distance >= int64_t(table->recordCount)) (void)HeaderReload(table);
    if (distance >= int64_t(table->recordCount)) {
        const int16_t st = n < 0 ? Top(table, block) : Bottom(table, block);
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

int32_t NtxEngine::Find(IndexBlock& block, const uint8_t* key, int16_t* seekStatus, int32_t recno)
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

int16_t NtxEngine::Seek(DbfTable* table, IndexBlock& block, const void* key)
{
    const char* text = static_cast<const char*>(key);
    std::string numeric;
    const uint8_t* search = static_cast<const uint8_t*>(key);
    size_t length = strnlen(text, block.keyLength);
    if (block.keyType == 'N') {
        if (!NumericSearchKey(block, text, &numeric)) return TK_ERR_NO_VALUE;
        search = reinterpret_cast<const uint8_t*>(numeric.data());
        length = block.keyLength;
    }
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
    std::vector<uint8_t> stored(block.keyLength);
    for (;;) {
        if (table->record.data()[0] != kDeletedFlag) {
            if (!index::StoredKey(block, stored.data()).ok()) return TK_ERR_FAILED;
            if (std::memcmp(search, stored.data(), length) != 0) return TK_SEEK_NEXT_GREATER;
            return length == block.keyLength ? TK_SEEK_FOUND : TK_SEEK_FOUND_SHORTER;
        }
        SkipOutcome moved;
        if (!tree_->Skip(cursor_, 1, &moved).ok()) return TK_ERR_FAILED;
        if (LoadCursorRecord(table) != 0) return TK_ERR_FAILED;
        if (moved != SkipOutcome::Moved) return TK_SEEK_LAST_KEY;
    }
}

Status NtxEngine::Sync(DbfTable* table, IndexBlock& block)
{
    cursor_.Reset();
    std::vector<uint8_t> key;
    bool keyed = false;
    TK_TRY(index::StoredKeyOfRecord(table, block, table->recno, &key, &keyed));
    if (!keyed) return Status::Ok();
    SeekOutcome outcome = SeekOutcome::PastEnd;
    uint32_t found = 0;
    const Status st =
        tree_->Find(cursor_, key.data(), block.keyLength, uint32_t(table->recno), &outcome, &found);
    if (!st.ok() || outcome != SeekOutcome::Found) cursor_.Reset();
    return Status::Ok();
}

}  // namespace tk::ntx
