// Keys that are the bytes of the record: a character field, DTOS of a date field,
// STR of a numeric field at the field's own width and decimals, and concatenations
// of these ('+').  For such a key an index build takes each piece from the record's
// bytes instead of running the expression; the STR of a field whose text is not the
// one STR would give (blank, asterisks, leading zeros, more digits than a double
// holds) is left to the expression.
#pragma once

#include <cstdint>
#include <vector>

struct CompiledExpr;

namespace tk::expr {

struct KeyPiece {
    enum class Kind : uint8_t { Bytes, Date, Number };
    Kind kind;
    uint16_t offset;    // of the field in the record
    uint16_t width;     // bytes in the key
    uint16_t stored;    // bytes of the field (a date field narrower than 8: fewer)
    uint16_t decimals;  // Number: the field's decimals
};

// The pieces of `expr`'s value, in key order, when it is such a key; empty otherwise
// (then the expression is to be run).
std::vector<KeyPiece> KeyPieces(const CompiledExpr* expr);

// Writes the key of `record` (a whole record of the expression's table) into `out`,
// the pieces' widths together; false when a number piece must be left to the
// expression (`out` then holds nothing useful).
bool TakeKey(const std::vector<KeyPiece>& pieces, const uint8_t* record, uint8_t* out);

}  // namespace tk::expr
