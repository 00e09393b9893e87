// The byte code of a compiled expression, shared by the compiler and the evaluator.
//
// CompiledExpr block (memory only; one allocation of exactly its length):
//
//   offset          size  contents
//   0               H     the DbfTable* it was compiled for (H = kHandleSize, host order)
//   H               1     0x02, so that the header reads as a text-literal node
//   H + 1           1     n = length of the expression text + 1
//   H + 2           n     the expression text and its NUL
//   H + 2 + n       rest  the code: exactly one node
//
// A node is an opcode byte and its payload.  Operands follow their operator, the
// right operand first (the code is prefix notation written backwards by the
// compiler); a call's arguments follow its count byte, the last argument first.
//
//   opcode       payload                      value
//   0x00, 0x01   none                         L true, false
//   0x02         1-byte length k, k bytes     C text literal
//   0x03         8-byte double                N number literal
//   0x04..0x12   right node, left node        operators (0x0B: one node)
//   0x13..0x21   1-byte count k, k nodes      function calls
//   0x51         int32 field number           the field's value
#pragma once

#include <cstddef>
#include <cstdint>

struct DbfTable;

namespace tk::expr {

inline constexpr size_t kHandleSize = sizeof(DbfTable*);
inline constexpr size_t kTextOpcodeOffset = kHandleSize;
inline constexpr size_t kTextLengthOffset = kHandleSize + 1;
inline constexpr size_t kTextOffset = kHandleSize + 2;

// Longest expression text: its length plus the NUL must fit the one-byte n.
inline constexpr size_t kMaxTextLength = 254;
// Longest text literal: its length is one byte.
inline constexpr size_t kMaxLiteralLength = 255;
// Pending operators, open parentheses and open calls together.
inline constexpr size_t kOperatorStackSize = 64;
// The whole block, header included, as the 32-bit layout had it (4-byte handle);
// a wider handle widens the block by the difference, not the room for code.
inline constexpr size_t kOutputArea32 = 2936;
inline constexpr size_t kOutputArea = kOutputArea32 - 4 + kHandleSize;
// Field names are matched on at most this many characters, function names on 9.
inline constexpr size_t kMaxFieldName = 10;
inline constexpr size_t kFunctionNameCompare = 9;

// Room for a value and every intermediate value of one evaluation.
inline constexpr size_t kEvalWorkArea = 3000;
// Longest STR result.
inline constexpr int kMaxStrWidth = 33;

// Value types.
inline constexpr uint8_t kTypeChar = 'C';
inline constexpr uint8_t kTypeNumber = 'N';
inline constexpr uint8_t kTypeDate = 'D';
inline constexpr uint8_t kTypeLogical = 'L';
inline constexpr uint8_t kTypeNone = 0;  // an argument that was not given

inline constexpr int kNumberSize = 8;   // a double
inline constexpr int kLogicalSize = 2;  // an int16_t
inline constexpr int kDateSize = 8;     // "CCYYMMDD"

namespace op {
inline constexpr uint8_t kTrue = 0x00;
inline constexpr uint8_t kFalse = 0x01;
inline constexpr uint8_t kText = 0x02;
inline constexpr uint8_t kNumber = 0x03;
inline constexpr uint8_t kAdd = 0x04;
inline constexpr uint8_t kSubtract = 0x05;
inline constexpr uint8_t kMultiply = 0x06;
inline constexpr uint8_t kDivide = 0x07;
inline constexpr uint8_t kPower = 0x08;
inline constexpr uint8_t kAnd = 0x09;
inline constexpr uint8_t kOr = 0x0A;
inline constexpr uint8_t kNot = 0x0B;
inline constexpr uint8_t kGreaterEqual = 0x0C;
inline constexpr uint8_t kLessEqual = 0x0D;
inline constexpr uint8_t kGreater = 0x0E;
inline constexpr uint8_t kLess = 0x0F;
inline constexpr uint8_t kEqual = 0x10;
inline constexpr uint8_t kNotEqual = 0x11;
inline constexpr uint8_t kContained = 0x12;
inline constexpr uint8_t kField = 0x51;
// Entries of the compiler's operator stack that are no operators.
inline constexpr uint8_t kOpenParen = 0xFD;
inline constexpr uint8_t kStackEmpty = 0xFE;
}  // namespace op

namespace fn {
inline constexpr uint8_t kDate = 0x13;
inline constexpr uint8_t kDtoc = 0x14;
inline constexpr uint8_t kCtod = 0x15;
inline constexpr uint8_t kRecno = 0x16;
inline constexpr uint8_t kReccount = 0x17;
inline constexpr uint8_t kTime = 0x18;
inline constexpr uint8_t kStr = 0x19;
inline constexpr uint8_t kVal = 0x1A;
inline constexpr uint8_t kSubstr = 0x1B;
inline constexpr uint8_t kIif = 0x1C;
inline constexpr uint8_t kDeleted = 0x1D;
inline constexpr uint8_t kDel = 0x1E;
inline constexpr uint8_t kUpper = 0x1F;
inline constexpr uint8_t kDtos = 0x20;
inline constexpr uint8_t kSoundex = 0x21;
inline constexpr uint8_t kFirst = kDate;
inline constexpr uint8_t kLast = kSoundex;
inline constexpr uint8_t kNone = 0xFE;  // ExprFunctionCode: no such function
}  // namespace fn

}  // namespace tk::expr
