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

}  // namespace tk::record_keys
