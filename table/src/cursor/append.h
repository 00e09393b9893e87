// Adding records after the last one the file counts.  Appends of all processes
// serialise on the header lock: the count is read from the file under the lock, so no
// two appends take the same record number.  The new records' bytes and the end mark
// are written before the new count, so that no reader reaches a record before its
// bytes and a crash leaves no counted blank record; a failed write cuts the file back
// to the records counted before and puts the end mark after them again.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "dbf/table.h"
#include "lock/ranges.h"

namespace tk {

// The record locks of a run of new records, in the table's lock scheme, as one range
// (every scheme places consecutive records side by side).  Taken before the count
// is published and held until the records' keys are in, so that an editor who locks
// a new record waits for its keys.  Released by the destructor.
class NewRecordsLock {
public:
    explicit NewRecordsLock(DbfTable* table) : table_(table) {}
    ~NewRecordsLock() { Release(); }
    NewRecordsLock(const NewRecordsLock&) = delete;
    NewRecordsLock& operator=(const NewRecordsLock&) = delete;
    Status Acquire(int32_t first, int32_t last);
    void Release();

private:
    DbfTable* table_;
    lock::Range range_;
    bool held_ = false;
};

// One append: its header lock and, when asked for, the lock of its new records.
class Append {
public:
    explicit Append(DbfTable* table) : table_(table), header_(table), records_(table) {}

    // Adds k records: `content` (k records of recordLength bytes each), or k blank
    // records when it is null.  `lockRecords` takes the new records' lock first.
    // Sets `recordCount` and `dirty`; the header lock stays held.
    Status Publish(const uint8_t* content, int32_t k, bool lockRecords);
    int32_t first() const { return first_; }
    void ReleaseHeader() { header_.Release(); }

private:
    Status WriteRecords(uint64_t offset, const uint8_t* content, int32_t k);

    DbfTable* table_;
    HeaderLock header_;
    NewRecordsLock records_;
    int32_t first_ = -1;
};

}  // namespace tk
