// The order a sort runs in: a comparison of two keys of a given length, negative,
// zero or positive in the manner of memcmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tk::sort {

using KeyCompare = std::function<int(const uint8_t* a, const uint8_t* b, size_t length)>;

// Where the key lies in each fixed-size record, and how keys compare.
struct RecordLayout {
    size_t recordSize = 0;
    size_t keyOffset = 0;
    size_t keyLength = 0;
    KeyCompare compare;  // empty: plain byte comparison
};

// Compares the keys of two records of `layout`.
int CompareRecords(const RecordLayout& layout, const uint8_t* a, const uint8_t* b);

}  // namespace tk::sort
