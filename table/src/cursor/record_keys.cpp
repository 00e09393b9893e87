// The keys of the record buffer for the index hooks.
#include "cursor/record_keys.h"

#include "base/coding.h"
#include "index/index_hooks.h"

namespace tk::record_keys {

Key KeyOf(DbfTable* table, int16_t slot, int32_t n)
{
    const int16_t length = index_hooks::KeyLength(table, slot);
    if (length <= 0) return {};
    // Room for the NUL that the evaluation writes after the key, then the number.
    Key key(size_t(length) + kRecnoSize + 1, 0);
    if (!index_hooks::EvaluateKey(table, slot, n, key.data(), int16_t(length + 1)).ok()) return {};
    coding::PutLe32(key.data() + length, uint32_t(n));
    return key;
}

}  // namespace tk::record_keys
