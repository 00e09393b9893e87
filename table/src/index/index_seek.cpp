// The three seeks.  A character key may be padded to the index's key length first;
// a key longer than the key length is cut to it before it is padded.
#include <cstring>
#include <new>
#include <string>

#include "index/index_block.h"
#include "index/index_ops.h"
#include "ndx/ndx_slot.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::index {
namespace {

int16_t SeekCurrent(DbfTable* table, const void* key, bool pad)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_NO_SLOT;
    const IndexOps* ops = OpsFor(block->kind);
    if (ops == nullptr) return TK_ERR_INDEX_KIND;
    if (!pad || block->numericKey) return ops->seek(table, key);
    try {
        const char* text = static_cast<const char*>(key);
        std::string padded(text, strnlen(text, block->keyLength));
        padded.resize(block->keyLength, ' ');
        return ops->seek(table, padded.c_str());
    } catch (const std::bad_alloc&) {
        return TK_ERR_NO_MEMORY;
    }
}

}  // namespace
}  // namespace tk::index

using namespace tk::index;

extern "C" {

TABKIT_API SeekStatus DbfSeek(DbfTable* table, const void* key)
{
    if (table == nullptr) return TK_ERR_FAILED;
    if (key == nullptr) return TK_ERR_NO_VALUE;
    return SeekCurrent(table, key, tk::settings::Padding());
}

TABKIT_API SeekStatus DbfSeekNoPad(DbfTable* table, const void* key)
{
    if (table == nullptr) return TK_ERR_FAILED;
    if (key == nullptr) return TK_ERR_NO_VALUE;
    return SeekCurrent(table, key, false);
}

// The seek runs on slot s, current only for the call.  The table then stands on the
// record found, and the index current again is put on that record, so its next move
// starts from where the table stands.
TABKIT_API SeekStatus DbfNSeek(DbfTable* table, const void* key, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    if (key == nullptr) return TK_ERR_NO_VALUE;
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr || !block->open()) return TK_ERR_NO_SLOT;
    const int16_t remembered = table->currentSlot;
    table->currentSlot = slot;
    const int16_t status = SeekCurrent(table, key, tk::settings::Padding());
    table->currentSlot = remembered;
    if (remembered != slot) {
        if (IndexBlock* current = CurrentBlock(table)) SyncCursor(table, current);
    }
    return status;
}

}  // extern "C"
