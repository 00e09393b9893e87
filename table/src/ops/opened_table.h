// A table an operation opened or created for itself, closed when the operation ends.
#pragma once

#include <utility>

#include "dbf/table.h"
#include "table_api/table_api.h"

namespace tk::ops {

class OpenedTable {
public:
    OpenedTable() = default;
    ~OpenedTable()
    {
        if (table_ != nullptr) (void)table_api::Close(table_);
    }
    OpenedTable(const OpenedTable&) = delete;
    OpenedTable& operator=(const OpenedTable&) = delete;

    void Reset(DbfTable* table) { table_ = table; }
    DbfTable* get() const { return table_; }
    // Hands the table over to the caller, who closes it.
    DbfTable* Release() { return std::exchange(table_, nullptr); }
    // Opens the table `name` in `openMode` into this holder, which must be empty.
    Status Open(const char* name, int16_t openMode)
    {
        return table_api::Open(name, openMode, &table_);
    }
    // Closes the table now; fails (-1) when its close did.
    Status Close()
    {
        DbfTable* table = std::exchange(table_, nullptr);
        return table != nullptr && !table_api::Close(table).ok() ? Status::Io() : Status::Ok();
    }

private:
    DbfTable* table_ = nullptr;
};

}  // namespace tk::ops
