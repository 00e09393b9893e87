// Ownership of a control block between its open and its close.
#pragma once

#include <memory>

#include "dbf/table.h"

namespace tk {

// Releases what memo support holds for the table and its memo file, then the block
// (whose table file closes with it).  Index slots must already be closed.
struct TableDeleter {
    void operator()(DbfTable* table) const noexcept;
};
using OwnedTable = std::unique_ptr<DbfTable, TableDeleter>;

}  // namespace tk
