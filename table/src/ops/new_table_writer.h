// Filling a table this operation has just created and no one else knows (the pack's
// temporary table, the sort's destination) in large writes: records are gathered and
// written a chunk at a time, and the count is published once, when every record is
// on disk.  The table has no open index.
#pragma once

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::ops {

class NewTableWriter {
public:
    explicit NewTableWriter(DbfTable* table);
    NewTableWriter(const NewTableWriter&) = delete;
    NewTableWriter& operator=(const NewTableWriter&) = delete;

    // Room for the next record image (recordLength bytes, uninitialised); Commit adds it.
    uint8_t* Next();
    // Adds the record Next gave; writes the chunk when it is full (a failed write
    // cuts the file back as Finish does).
    Status Commit();
    // Writes what is pending and the end mark, then the count, and flushes the file.
    // When a write fails nothing is counted and the file is cut back to its header and
    // end mark (the table was created empty).
    Status Finish();
    int32_t count() const { return count_; }

private:
    Status WritePending();
    Status WriteAll();
    void CutBack();

    DbfTable* table_;
    size_t length_;
    std::vector<uint8_t> chunk_;
    size_t filled_ = 0;
    int32_t count_ = 0;    // records added
    int32_t written_ = 0;  // records on disk
};

}  // namespace tk::ops
