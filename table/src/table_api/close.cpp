// Closing a table.
#include "base/c_guard.h"
#include "base/status.h"
#include "dbf/table.h"
#include "index/index_hooks.h"
#include "table_api/owned_table.h"
#include "table_api/table_api.h"

namespace tk {

// Everything is released whatever fails; a failed header rewrite or close of the
// table file is reported afterwards.  The table leaves the registry first, so that no
// walk can reach a block on its way out.
Status table_api::Close(DbfTable* raw)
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

}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfClose(DbfTable* table)
{
    return tk::GuardStatus([&] { return tk::table_api::Close(table); });
}

}  // extern "C"
