// Adding records after the last one the file counts.  Appends of all processes
// serialise on the header lock: the count is read from the file under the lock, so no
// two appends take the same record number.  The new records' bytes and the end mark
// are written before the new count, so that no reader reaches a record before its
// bytes and a crash leaves no counted blank record; a failed write cuts the file back
// to the records counted before and puts the end mark after them again.
#pragma once

#include <array>
#include <cstdint>

#include "base/status.h"
#include "dbf/header.h"
#include "dbf/table.h"
#include "index/index_write_lock.h"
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
    // `indexLocks`, when given, is acquired after the header and record locks, before
    // anything is written.  Sets `recordCount` and `dirty`; the header lock stays held.
    Status Publish(const uint8_t* content, int32_t k, bool lockRecords,
                   index::IndexWriteLocks* indexLocks = nullptr);
    // Takes a published append back while the header lock is still held: the count
    // and header as they were, the file cut back to the records counted before with
    // its end mark.  Fails when the header cannot be written back.
    Status Withdraw();
    int32_t first() const { return first_; }
    void ReleaseHeader() { header_.Release(); }

private:
    Status WriteRecords(uint64_t offset, const uint8_t* content, int32_t k);

    DbfTable* table_;
    HeaderLock header_;
    NewRecordsLock records_;
    int32_t first_ = -1;
    uint64_t end_ = 0;                                // where the first new record starts
    int16_t dirty_ = 0;                               // `dirty` before the append
    std::array<uint8_t, dbf::kHeaderSize> before_{};  // the header as read under the lock
};

// DbfWriteRec(0), DbfAllocRec and the table operations' appender with indexes open:
// k records (as Publish takes them) and, with `insertKeys`, every open index's keys
// of them, evaluated from the record buffer, as one change.  Every index's write byte
// is taken under the header lock before anything is written, and the header lock is
// held until the keys are in, so a failed key change takes back the keys already in
// and the records (Withdraw): the table and every index are then as before, or the
// result is the out-of-step status.  The first new record number in *first.
Status AppendWithKeys(DbfTable* table, const uint8_t* content, int32_t k, bool insertKeys,
                      int32_t* first);

}  // namespace tk
