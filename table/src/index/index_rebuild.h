// Filling an index from every record of its table, for every index kind: the keys
// are collected in record order (taken from the record's own bytes where the key is
// a run of character fields, else evaluated), sorted by the entry sorter (in memory
// within its budget, else through work files beside the index and a k-way merge),
// and handed in key order to the kind's bulk writer, which lays out its tree.
#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "dbf/table.h"
#include "index/key_form.h"

struct CompiledExpr;

namespace tk::index {

// Where the sorted keys go: the bulk writer of one index kind over its new file.
class BulkTarget {
public:
    virtual ~BulkTarget() = default;
    // Every key has been collected: `keys` will follow.
    virtual Status Begin(uint64_t keys) = 0;
    // The next entry in key order (keyLength bytes of stored key).
    virtual Status Add(uint32_t recno, const uint8_t* key) = 0;
    // Writes what is left and the header.
    virtual Status Finish() = 0;
};

// Builds the keys of `key` (stored form `form`) of every record into `target`.  The
// caller holds the table's file lock and has reloaded the record count; the record
// buffer and record number are restored afterwards.  Work files of the sort go into
// the directory of `indexPath`.  Fails with -50 or -114.
Status BuildFromRecords(DbfTable* table, const KeyForm& form, const CompiledExpr* key,
                        const std::string& indexPath, BulkTarget& target);

// The bytes of keys a rebuild sorts in memory before it goes through work files
// (tests lower it to reach the work files with small tables).  Returns the old value.
size_t SetRebuildSortBudget(size_t bytes);

}  // namespace tk::index
