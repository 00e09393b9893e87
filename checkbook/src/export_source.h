#pragma once
// The checkbook table as the exporters read it: a second handle of its own, read-only,
// in physical order, removed records left out. Only the records counted when it was
// opened are visited, so records another program appends meanwhile cannot make the
// export run on.

#include <cstdint>
#include <string>

#include "export.h"
#include "tabkit.h"

namespace checkbook {

class ExportSource {
public:
    explicit ExportSource(const std::string& path);
    ExportSource(const ExportSource&) = delete;
    ExportSource& operator=(const ExportSource&) = delete;
    ~ExportSource();

    bool ok() const { return table_ != nullptr; }
    DbfTable* table() const { return table_; }
    // The records counted at the open, removed ones included.
    int32_t recordCount() const { return count_; }

    // Calls `write` with each live transaction in physical order; false when a record
    // cannot be read.
    template <class Write>
    bool forEachTransaction(Write&& write)
    {
        for (int32_t record = 1; record <= count_; ++record) {
            if (DbfGo(table_, record) != record) return false;
            if (DbfDeleted(table_) != 0) continue;
            write(readExportRow(table_));
        }
        return true;
    }

private:
    DbfTable* table_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace checkbook
