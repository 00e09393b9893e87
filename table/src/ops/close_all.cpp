// Closing every open table, each packed first when automatic packing is on.
#include <new>
#include <set>

#include "base/c_guard.h"
#include "dbf/table.h"
#include "ops/pack_hook.h"
#include "settings/settings.h"
#include "table_api/table_api.h"

namespace tk::ops {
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

void CloseAll()
{
    std::set<DbfTable*> packed;
    while (DbfTable* table = RegistryFirst()) {
        if (settings::AutoPack() && FirstVisit(&packed, table)) {
            pack_hook::PackBeforeClose(&table);
            // A reopened table gets a handle of its own; it is not packed again.
            FirstVisit(&packed, table);
        }
        if (RegistryContains(table)) (void)table_api::Close(table);
    }
}

}  // namespace
}  // namespace tk::ops

extern "C" {

TABKIT_API void DbfCloseAll(void)
{
    tk::Guard(0, [] { return tk::ops::CloseAll(), 0; });
}

}  // extern "C"
