// Closing tables.
#include <new>
#include <set>

#include "index/index_hooks.h"
#include "ops/pack_hook.h"
#include "settings/settings.h"
#include "dbf/table.h"
#include "dbf/block.h"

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

}  // namespace

extern "C" {

TABKIT_API int16_t DbfClose(DbfTable* table)
{
    using namespace tk;
    int16_t result = 0;
    if (table->dirty && HeaderWrite(table, 1) != 0) result = -1;
    // Every block is freed whatever the slot count says: a bulk rewrite lowers the
    // count to 0 or -1 while it suspends index maintenance, and the blocks are still held.
    index_hooks::CloseAll(table);
    ReleaseMemo(table);
    RegistryRemove(table);
    if (os::CloseFile(table->tableFile) != 0) result = -1;
    table->tableFile = os::kNoFile;
    FreeTable(table);
    return result;
}

TABKIT_API void DbfCloseAll(void)
{
    using namespace tk;
    std::set<DbfTable*> packed;
    while (DbfTable* table = RegistryFirst()) {
        if (settings::AutoPack() && FirstVisit(&packed, table)) {
            pack_hook::PackBeforeClose(&table);
            // A reopened table gets a handle of its own; it is not packed again.
            FirstVisit(&packed, table);
        }
        if (RegistryContains(table)) DbfClose(table);
    }
}

}  // extern "C"
