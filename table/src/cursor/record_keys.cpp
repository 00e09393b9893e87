// The keys of the record buffer for the index hooks.
#include "cursor/record_keys.h"

#include "index/index_hooks.h"

namespace tk::record_keys {

Key KeyOf(DbfTable* table, int16_t slot, int32_t n)
{
    const int16_t length = index_hooks::KeyLength(table, slot);
    if (length <= 0) return {};
    // Room for the NUL that the evaluation may write after the key.
    Key key(size_t(length) + 1, 0);
    if (!index_hooks::EvaluateKey(table, slot, n, key.data(), int16_t(length + 1)).ok()) return {};
    return key;
}

Status InsertKeys(DbfTable* table, int32_t first, int32_t count)
{
    Status status = Status::Ok();
    const int16_t remembered = table->currentSlot;
    for (int16_t s = 0; s < table->slotCount; ++s) {
        if (index_hooks::KeyLength(table, s) <= 0 || !index_hooks::Select(table, s).ok()) continue;
        for (int64_t r = first; r < int64_t(first) + count; ++r) {
            const Key key = KeyOf(table, s, int32_t(r));
            if (key.empty() || !index_hooks::InsertKey(table, key.data(), int32_t(r)).ok())
                status = Status::Fail();
        }
    }
    (void)index_hooks::Select(table, remembered);
    return status;
}

}  // namespace tk::record_keys
