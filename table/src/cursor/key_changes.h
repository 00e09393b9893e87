// The key changes of one record write, kept so that a write that fails part way can
// be taken back: the table and every index are then as before the call.  The changes
// go through the index hooks, slot by slot, while the writer holds every open index's
// write byte (index/index_write_lock.h).
#pragma once

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "cursor/record_keys.h"
#include "dbf/table.h"

namespace tk::record_keys {

// A write that failed and could not be taken back whole: the table and an index may
// differ until the index is rebuilt.
inline Status OutOfStep()
{
    return Status::Fail(TK_ERR_OUT_OF_STEP);
}

// The result of an exported record write: 0, the out-of-step status, or -1.
inline int16_t WriteResult(Status status)
{
    if (status.ok()) return TK_OK;
    return status.code() == TK_ERR_OUT_OF_STEP ? TK_ERR_OUT_OF_STEP : TK_ERR_FAILED;
}

class KeyChanges {
public:
    explicit KeyChanges(DbfTable* table) : table_(table) {}
    KeyChanges(const KeyChanges&) = delete;
    KeyChanges& operator=(const KeyChanges&) = delete;

    // Puts `key` (a Key of KeyOf) of record n into slot s; an entry already there
    // counts as put.  A failed insert is taken back (the out-of-step status when that
    // fails too).  The current slot becomes s.
    Status Insert(int16_t slot, const Key& key, int32_t n);
    // Replaces record n's `oldKey` by `newKey` in slot s.  An old key that is missing
    // (the index was out of step already) is no failure: the new key goes in, which
    // brings the index in step for this record.  An unchanged key is only put back when
    // it is missing.  A failure leaves the slot as it was, or gives the out-of-step
    // status.  The current slot becomes s.
    Status Replace(int16_t slot, const Key& oldKey, const Key& newKey, int32_t n);
    // Takes back every change made, the last first; the out-of-step status when one
    // could not be.  The current slot is left to the caller.
    Status Undo();

private:
    struct Change {
        int16_t slot;
        int32_t recno;
        Key removed;   // put back by the undo; empty: none was removed
        Key inserted;  // taken out by the undo; empty: none was inserted
    };
    Status Reverse(const Change& change);

    DbfTable* table_;
    std::vector<Change> changes_;
};

// The keys of every open slot for the record buffer as record n, into `changes`: each
// slot's stored key in `oldKeys` (one per slot, in slot order; empty: not known) is
// replaced, or, with `oldKeys` null, the key of each record first..first + count - 1 is
// inserted.  Stops at the first failure (a key that cannot be evaluated included) and
// leaves the undo to the caller.  The current slot is kept.
Status ChangeKeys(DbfTable* table, int32_t first, int32_t count, const std::vector<Key>* oldKeys,
                  KeyChanges& changes);

}  // namespace tk::record_keys
