// A table an operation opened or created for itself, closed when the operation ends.
#pragma once

#include <utility>

#include "dbf/table.h"

namespace tk::ops {

class OpenedTable {
public:
    OpenedTable() = default;
    ~OpenedTable()
    {
        if (table_ != nullptr) (void)DbfClose(table_);
    }
    OpenedTable(const OpenedTable&) = delete;
    OpenedTable& operator=(const OpenedTable&) = delete;

    void Reset(DbfTable* table) { table_ = table; }
    DbfTable* get() const { return table_; }
    // Hands the table over to the caller, who closes it.
    DbfTable* Release() { return std::exchange(table_, nullptr); }
    // Closes the table now; fails (-1) when its close did.
    Status Close()
    {
        DbfTable* table = std::exchange(table_, nullptr);
        return table != nullptr && DbfClose(table) != 0 ? Status::Io() : Status::Ok();
    }

private:
    DbfTable* table_ = nullptr;
};

}  // namespace tk::ops
