// Key changes that a failed record write takes back (see key_changes.h).
#include "cursor/key_changes.h"

#include <utility>

#include "index/index_hooks.h"

namespace tk::record_keys {

Status KeyChanges::Insert(int16_t slot, const Key& key, int32_t n)
{
    TK_TRY(index_hooks::Select(table_, slot));
    const Status inserted = index_hooks::InsertKey(table_, key.data(), n);
    // Only an entry that really went in is recorded. A duplicate was there before this write, so
    // an undo must not take it out.
    if (inserted.ok()) changes_.push_back({slot, n, {}, key});
    if (inserted.ok() || inserted.Is(Cause::Duplicate)) return Status::Ok();
    // A refused insert changed nothing; any other may have left part of its change.
    if (!inserted.Is(Cause::Refused) && !Reverse({slot, n, {}, key}).ok()) return OutOfStep();
    return inserted;
}

Status KeyChanges::Replace(int16_t slot, const Key& oldKey, const Key& newKey, int32_t n)
{
    // An empty old key means the stored one is not known, so there is nothing to delete. For an
    // equal key, the insert either finds its entry or puts back a missing one.
    if (oldKey.empty() || oldKey == newKey) return Insert(slot, newKey, n);
    TK_TRY(index_hooks::Select(table_, slot));
    const Status deleted = index_hooks::DeleteKey(table_, oldKey.data(), n);
    if (!deleted.ok() && !deleted.Is(Cause::NotFound)) return deleted;
    // When the delete finds nothing, `removed` stays empty, so a reversal does not add an entry
    // that the index never had.
    Change change{slot, n, deleted.ok() ? oldKey : Key{}, {}};
    const Status inserted = index_hooks::InsertKey(table_, newKey.data(), n);
    if (inserted.ok() || inserted.Is(Cause::Duplicate)) {
        if (inserted.ok()) change.inserted = newKey;
        if (!change.removed.empty() || !change.inserted.empty())
            changes_.push_back(std::move(change));
        return Status::Ok();
    }
    // Unless the insert was refused, part of the new key may be in the index. Naming it as
    // inserted makes Reverse delete it before the old key goes back.
    if (!inserted.Is(Cause::Refused)) change.inserted = newKey;
    return Reverse(change).ok() ? inserted : OutOfStep();
}

// Works for whole and partial changes alike: a key already gone or already back counts as
// reversed.
Status KeyChanges::Reverse(const Change& change)
{
    TK_TRY(index_hooks::Select(table_, change.slot));
    if (!change.inserted.empty()) {
        const Status out = index_hooks::DeleteKey(table_, change.inserted.data(), change.recno);
        if (!out.ok() && !out.Is(Cause::NotFound)) return out;
    }
    if (!change.removed.empty()) {
        const Status in = index_hooks::InsertKey(table_, change.removed.data(), change.recno);
        if (!in.ok() && !in.Is(Cause::Duplicate)) return in;
    }
    return Status::Ok();
}

Status KeyChanges::Undo()
{
    Status result = Status::Ok();
    // A failed reversal does not end the loop, so the older changes are still taken back.
    for (auto at = changes_.rbegin(); at != changes_.rend(); ++at)
        if (!Reverse(*at).ok()) result = OutOfStep();
    changes_.clear();
    return result;
}

Status ChangeKeys(DbfTable* table, int32_t first, int32_t count, const std::vector<Key>* oldKeys,
                  KeyChanges& changes)
{
    Status status = Status::Ok();
    const int16_t remembered = table->currentSlot;
    for (int16_t s = 0; status.ok() && s < table->slotCount; ++s) {
        if (index_hooks::KeyLength(table, s) <= 0 || !index_hooks::Select(table, s).ok()) continue;
        // The bound is computed in 64 bits: with first 2147483647 and count 1 it is 2147483648,
        // which int32_t cannot hold.
        for (int64_t r = first; status.ok() && r < int64_t(first) + count; ++r) {
            const Key key = KeyOf(table, s, int32_t(r));
            if (key.empty()) {
                status = Status::Fail();
            } else if (oldKeys == nullptr) {
                status = changes.Insert(s, key, int32_t(r));
            } else {
                const bool known = size_t(s) < oldKeys->size();
                // A slot beyond the end of `oldKeys` gets an empty old key, which Replace turns
                // into a plain insert.
                status = changes.Replace(s, known ? (*oldKeys)[size_t(s)] : Key{}, key, int32_t(r));
            }
        }
    }
    (void)index_hooks::Select(table, remembered);
    return status;
}

}  // namespace tk::record_keys
