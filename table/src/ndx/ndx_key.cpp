/*
 * Orders index keys, as doubles or as raw bytes, and reduces each result to -1, 0 or 1.
 */
#include "ndx/ndx_key.h"

#include <cmath>
#include <cstring>

namespace tk::ndx {

int CompareNumeric(double a, double b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    // Ordinary comparisons with a NaN are all false and would make it equal to every number.
    if (aNan || bNan) return int(aNan) - int(bNan);
    return (a < b) ? -1 : (a > b) ? 1 : 0;
}

int CompareKeys(KeyKind kind, const uint8_t* search, const uint8_t* stored, size_t length)
{
    if (kind == KeyKind::Numeric) {
        double a;
        double b;
        // Copied because key bytes need not be aligned for a double.
        std::memcpy(&a, search, sizeof a);
        std::memcpy(&b, stored, sizeof b);
        return CompareNumeric(a, b);
    }
    int c = std::memcmp(search, stored, length);
    return (c < 0) ? -1 : (c > 0) ? 1 : 0;
}

}  // namespace tk::ndx
