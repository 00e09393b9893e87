// The stored form of index keys.  One function makes it for every user: the hooks of
// the record cursor, the rechecks of the seeks and the rebuild.
//
//   'C' keys: the evaluated characters blank-padded or cut to the key length, so an
//             entry never holds stale or zero bytes;
//   'N' keys: the evaluated double (-0 stored as +0);
//   'D' keys: the date's Julian day number as a double (CvtDateToIndex).  A blank date
//             is 1e100 and sorts after every date; an invalid date is stored the same
//             way, so no garbage bit pattern ever reaches the numeric comparison.
#pragma once

#include <cstdint>

#include "base/status.h"

struct CompiledExpr;
struct IndexBlock;

namespace tk::index {

// The value of an evaluated key expression (type letter, bytes and length as the
// evaluator gives them) in the stored form of a key of `keyType`, written as exactly
// keyLength bytes to `out`.  Fails (-1, Invalid) when the value's type does not fit
// the key.
Status StoredKeyFromValue(char keyType, uint16_t keyLength, uint8_t valueType, const uint8_t* value,
                          int16_t valueLength, uint8_t* out);

// Evaluates the block's key for its table's record buffer in stored form: keyLength
// bytes to `out`.  Fails (-1) when the block has no key (Invalid), the evaluation
// fails, or the value does not fit the key (Invalid).
Status StoredKey(const IndexBlock& block, uint8_t* out);
// The same for a key compiled for an index not yet in a slot (a build).
Status StoredKey(const CompiledExpr* key, char keyType, uint16_t keyLength, uint8_t* out);

}  // namespace tk::index
