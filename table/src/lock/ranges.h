// The byte ranges that stand for a record and for the whole file in the three lock
// schemes (H header length, R record length, N record count):
//
//   scheme     record n                          whole file
//   Clipper    (1,000,000,000 + n, 1)            (1,000,000,000, 1,000,000,000)
//   dBASE IV   (4,026,531,838 - n, 1)            (4,026,531,838, 1)
//              other side: (4,026,531,838, 1)    other side: (4,026,531,838 - N, N)
//   dBASE III  (H + (n - 1) R, R)                (0, R N + H)
//
// The Clipper and dBASE IV ranges lie beyond the data and exclude only other
// lockers; the dBASE III ranges cover the record bytes themselves.  In the dBASE IV
// scheme a record locker and a file locker each hold their own range and probe the
// other side's.
#pragma once

#include <cstdint>

#include "dbf/table.h"

namespace tk::lock {

struct Range {
    uint64_t offset = 0;
    uint64_t length = 0;
};

struct SchemeRanges {
    Range own;    // held while the lock is held
    Range probe;  // locked and released at once; length 0 when there is none
};

SchemeRanges RangesFor(const DbfTable* table, int16_t scheme, int32_t n);

// Takes the ranges of a scheme through the table's handle without recording them
// in the handle: own range first, then the probe, backing out of the own range when
// the probe is refused.  Fails as refused (-1).  Never holds the critical section.
Status Acquire(DbfTable* table, const SchemeRanges& ranges);
// Releases exactly a range that was taken; fails (-1) when the system refuses.
Status Release(DbfTable* table, Range range);

}  // namespace tk::lock
