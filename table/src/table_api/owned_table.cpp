// Releasing a control block.
#include "table_api/owned_table.h"

#include "memo/memo_hooks.h"

namespace tk {

void TableDeleter::operator()(DbfTable* table) const noexcept
{
    if (table == nullptr) return;
    memo_hooks::ReleaseAll(table);
    delete table;
}

}  // namespace tk
