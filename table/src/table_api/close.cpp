// Closing tables.
#include <new>
#include <set>

#include "base/c_guard.h"
#include "base/status.h"
#include "dbf/table.h"
#include "index/index_hooks.h"
#include "ops/pack_hook.h"
#include "settings/settings.h"
#include "table_api/owned_table.h"

namespace tk {
namespace {

// True the first time a table is seen.  Without memory to remember it, a table is
// treated as seen: it is closed unpacked rather than perhaps packed twice.
bool FirstVisit(std::set<DbfTable*>* seen, DbfTable* table)
{
    try {
        return seen->insert(table).second;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Everything is released whatever fails; a failed header rewrite or close of the
// table file is reported afterwards.  The table leaves the registry first, so that no
// walk can reach a block on its way out.
Status Close(DbfTable* raw)
{
    OwnedTable table(raw);
    Status result = Status::Ok();
    if (table->dirty && !HeaderWrite(table.get(), 1).ok()) result = Status::Io(TK_ERR_FAILED);
    // Every block is freed whatever the slot count says: a bulk rewrite lowers the
    // count to 0 or -1 while it suspends index maintenance, and the blocks are still held.
    RegistryRemove(table.get());
    index_hooks::CloseAll(table.get());
    if (!table->tableFile.Reset().ok()) result = Status::Io(TK_ERR_FAILED);
    return result;
}

void CloseAll()
{
    std::set<DbfTable*> packed;
    while (DbfTable* table = RegistryFirst()) {
        if (settings::AutoPack() && FirstVisit(&packed, table)) {
            pack_hook::PackBeforeClose(&table);
            // A reopened table gets a handle of its own; it is not packed again.
            FirstVisit(&packed, table);
        }
        if (RegistryContains(table)) (void)Close(table);
    }
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfClose(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::Close(table); });
}

TABKIT_API void DbfCloseAll(void)
{
    tk::Guard(0, [] { return tk::CloseAll(), 0; });
}

}  // extern "C"
