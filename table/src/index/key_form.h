// The stored form of index keys.  One function makes it for every user: the hooks of
// the record cursor, the rechecks of the seeks and the rebuilds.
//
//   'C' keys: the evaluated characters blank-padded or cut to the key length, so an
//             entry never holds stale or zero bytes (both kinds);
//   'N' keys: .NDX the evaluated double (-0 stored as +0); .NTX the ordered number
//             text of the key length and decimals (convert/ordered_number.h);
//   'D' keys: .NDX the date's Julian day number as a double (CvtDateToIndex).  A blank
//             date is 1e100 and sorts after every date; an invalid date is stored the
//             same way, so no garbage bit pattern ever reaches the numeric comparison.
//             .NTX the eight characters "CCYYMMDD" as evaluated.
#pragma once

#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"

struct CompiledExpr;
struct IndexBlock;

namespace tk::index {

// What a stored key of one index looks like.
struct KeyForm {
    uint8_t kind = 0;  // TK_INDEX_NDX or TK_INDEX_NTX
    char keyType = 'C';
    uint16_t keyLength = 0;
    uint16_t decimals = 0;  // of an .NTX numeric key
};

KeyForm FormOf(const IndexBlock& block);

// The value of an evaluated key expression in the stored form `form`, written as
// exactly keyLength bytes to `out`.  Fails (-1, Invalid) when the value's type does
// not fit the key.
Status StoredKeyFromValue(const KeyForm& form, uint8_t valueType, const uint8_t* value,
                          int16_t valueLength, uint8_t* out);
// Evaluates `key` for its table's record buffer in the stored form `form`.
Status StoredKey(const CompiledExpr* key, const KeyForm& form, uint8_t* out);

// The same for an .NDX key of `keyType` (type letter, bytes and length of the value
// as the evaluator gives them).
Status StoredKeyFromValue(char keyType, uint16_t keyLength, uint8_t valueType, const uint8_t* value,
                          int16_t valueLength, uint8_t* out);

// Evaluates the block's key for its table's record buffer in stored form: keyLength
// bytes to `out`.  Fails (-1) when the block has no key (Invalid), the evaluation
// fails, or the value does not fit the key (Invalid).
Status StoredKey(const IndexBlock& block, uint8_t* out);
// The same for an .NDX key compiled for an index not yet in a slot (a build).
Status StoredKey(const CompiledExpr* key, char keyType, uint16_t keyLength, uint8_t* out);

// The block's key of record n as the table file holds it (not as the record buffer
// has it), in stored form; the record buffer and number are left as they were.
// *keyed is false when n is no record, or the record cannot be read or keyed.  Fails
// only for want of memory (-50).
Status StoredKeyOfRecord(DbfTable* table, const IndexBlock& block, int32_t n,
                         std::vector<uint8_t>* key, bool* keyed);

}  // namespace tk::index
