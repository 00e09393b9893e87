// The three seeks.  A character key may be padded to the index's key length first;
// a key longer than the key length is cut to it before it is padded.
#include <cstring>
#include <string>

#include "base/c_guard.h"
#include "index/index_block.h"
#include "index/index_write_lock.h"
#include "settings/settings.h"
#include "tabkit.h"

namespace tk::index {
namespace {

int16_t SeekCurrent(DbfTable* table, const void* key, bool pad)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_NO_SLOT;
    std::string padded;
    if (pad && !block->numericKey) {
        const char* text = static_cast<const char*>(key);
        padded.assign(text, strnlen(text, block->keyLength));
        padded.resize(block->keyLength, ' ');
        key = padded.c_str();
    }
    return UnderReadLock(table, block->handle(), int16_t(TK_ERR_FAILED),
                         [&] { return block->engine->Seek(table, *block, key); });
}

int16_t Seek(DbfTable* table, const void* key, bool pad)
{
    if (table == nullptr) return TK_ERR_FAILED;
    if (key == nullptr) return TK_ERR_NO_VALUE;
    return SeekCurrent(table, key, pad);
}

// The seek runs on slot s, current only for the call.  The table then stands on the
// record found, and the index current again is put on that record, so its next move
// starts from where the table stands.
int16_t SeekOnSlot(DbfTable* table, const void* key, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    if (key == nullptr) return TK_ERR_NO_VALUE;
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr || !block->open()) return TK_ERR_NO_SLOT;
    struct Restore {  // the current slot comes back on every path, a throw included
        DbfTable* table;
        int16_t remembered;
        ~Restore() { table->currentSlot = remembered; }
    } restore{table, table->currentSlot};
    table->currentSlot = slot;
    const int16_t status = SeekCurrent(table, key, settings::Padding());
    table->currentSlot = restore.remembered;
    if (restore.remembered != slot) {
        IndexBlock* current = CurrentBlock(table);
        const Status synced =
            current ? UnderReadLock(table, current->handle(), Status::Fail(),
                                    [&] { return current->engine->Sync(table, *current); })
                    : Status::Ok();
        if (!synced.ok()) return synced.code();
    }
    return status;
}

}  // namespace
}  // namespace tk::index

extern "C" {

TABKIT_API SeekStatus DbfSeek(DbfTable* table, const void* key)
{
    return tk::GuardStatus([&] { return tk::index::Seek(table, key, tk::settings::Padding()); });
}

TABKIT_API SeekStatus DbfSeekNoPad(DbfTable* table, const void* key)
{
    return tk::GuardStatus([&] { return tk::index::Seek(table, key, false); });
}

TABKIT_API SeekStatus DbfNSeek(DbfTable* table, const void* key, int16_t slot)
{
    return tk::GuardStatus([&] { return tk::index::SeekOnSlot(table, key, slot); });
}

}  // extern "C"
