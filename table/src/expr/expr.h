// Compiling and evaluating dBASE expressions (index keys) over one open table.
//
// How to call:
//
//   CompiledExpr* key = nullptr;
//   int16_t size = tk::ExprCompile(table, "DTOS(DATE)+STR(NUM,6,0)", &key);
//   if (size < 0) ...                    // the text does not compile; nothing stored
//
//   char buffer[100];
//   int16_t length = sizeof buffer;      // in: capacity of `buffer`
//   int16_t decimals = 0;
//   uint8_t type = tk::ExprEvaluate(key, &length, buffer, &decimals);
//   // type: 'C' characters (not terminated), 'N' an 8-byte double (host order),
//   //       'D' 8 characters "CCYYMMDD", 'L' an int16_t 1 or 0 (host order);
//   //       tk::kExprFailed (0xFF) when the evaluation failed: length 0 and the
//   //       first `capacity` bytes of the buffer zero-filled;
//   //       tk::kExprNoValue (0) when `key` is null: nothing touched.
//   // length (out): the full length of the value, also when it did not fit; the
//   //   bytes are copied only when length <= capacity, else the first `capacity`
//   //   bytes of the buffer are zero-filled.  A capacity of 0 (buffer may be null)
//   //   asks for type, length and decimals only, as index creation does.
//   // decimals (out): the largest decimals of the numeric fields the value read.
//
//   tk::ExprFree(key);                   // when the index slot closes
//
// A CompiledExpr is bound to the table handle it was compiled for and to that
// table's structure; a table reopened under a new handle needs its keys compiled
// again.  Evaluation reads the table's current record buffer, record number and
// record count, takes no lock, and allocates nothing.
#pragma once

#include <cstdint>

struct DbfTable;
// The compiled form of one expression: an opaque block, see bytecode.h.
struct CompiledExpr;

namespace tk {

// Results of ExprEvaluate besides the type letters 'C', 'N', 'D' and 'L'.
inline constexpr uint8_t kExprNoValue = 0x00;  // null CompiledExpr
inline constexpr uint8_t kExprFailed = 0xFF;   // the evaluation failed

// Compiles `text` for `table`.  Returns the length of the new block and stores
// its pointer through `out`, or -1 (nothing stored) when the text does not
// compile or is longer than 254 characters.
int16_t ExprCompile(DbfTable* table, const char* text, CompiledExpr** out);

// Runs `expr` against its table's current record (see above).
uint8_t ExprEvaluate(const CompiledExpr* expr, int16_t* length, void* out, int16_t* decimals);

// Releases a block made by ExprCompile (LibFree); null is ignored.
void ExprFree(CompiledExpr* expr);

// The expression text a block was compiled from (NUL-terminated).
const char* ExprText(const CompiledExpr* expr);

// The table a block was compiled for.
DbfTable* ExprTable(const CompiledExpr* expr);

}  // namespace tk
