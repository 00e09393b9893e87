// A key as the record writers hand it to the index hooks: the evaluated key, then
// the record number in four little-endian bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk::record_keys {

inline constexpr size_t kRecnoSize = 4;

// Room for the record number and for the NUL that the evaluation writes after the key.
inline size_t BufferSize(int16_t keyLength) { return size_t(keyLength) + kRecnoSize + 1; }

inline void PutRecno(uint8_t* key, int16_t keyLength, int32_t n)
{
    for (size_t i = 0; i < kRecnoSize; ++i)
        key[size_t(keyLength) + i] = uint8_t(uint32_t(n) >> (8 * i));
}

}  // namespace tk::record_keys
