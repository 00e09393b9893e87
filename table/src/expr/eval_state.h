// The evaluator's state and the values it writes into its work area.
//
// Every value is written at its final place in one work area: a node gets a place
// and writes its value there; an operator evaluates its right operand at its own
// place and its left operand directly behind that, then combines them in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "expr/bytecode.h"

struct DbfTable;

namespace tk::expr {

// Why an evaluation step fails.
// Operands or arguments of a type the operator or function does not take, or a
// field (memo, unknown type) that has no expression value.
constexpr Status WrongType()
{
    return Status::Invalid();
}
// The value would pass the end of the work area.
constexpr Status NoRoom()
{
    return Status::Invalid();
}
// The field's bytes cannot be had: no such field, or no record buffer.
constexpr Status NoRecord()
{
    return Status::NotFound();
}
// An opcode the compiler never writes.
constexpr Status BadCode()
{
    return Status::Corrupt();
}

// A value in the work area: its type letter (kTypeNone for an argument that was
// not given), where it starts and how many bytes it has.
struct Value {
    uint8_t type = kTypeNone;
    uint8_t* at = nullptr;
    int32_t length = 0;
};

class ExprEvalState {
public:
    // `code` is the node to run; values may be written up to `end`, and one byte
    // beyond it stays free for a terminator.
    ExprEvalState(const uint8_t* code, uint8_t* end, DbfTable* table)
        : pos_(code), end_(end), table_(table)
    {
    }
    ExprEvalState(const ExprEvalState&) = delete;
    ExprEvalState& operator=(const ExprEvalState&) = delete;

    // Runs the node at the code position, writing its value at `place`.
    Status ExprEvalNode(uint8_t* place, Value* out);

    DbfTable* Table() const { return table_; }
    uint16_t Decimals() const { return decimals_; }
    bool HasRoom(const uint8_t* place, int64_t size) const
    {
        return size >= 0 && size <= end_ - place;
    }

private:
    Status EvalLiteral(uint8_t opcode, uint8_t* place, Value* out);
    Status EvalField(uint8_t* place, Value* out);
    Status EvalBinary(uint8_t opcode, uint8_t* place, Value* out);
    Status EvalNot(uint8_t* place, Value* out);
    Status EvalCall(uint8_t code, uint8_t* place, Value* out);
    uint8_t NextByte() { return *pos_++; }

    const uint8_t* pos_;
    uint8_t* end_;
    DbfTable* table_;
    uint16_t decimals_ = 0;
};

// Writers and readers of typed values at unaligned places.
double ReadNumber(const uint8_t* at);
int16_t ReadLogical(const uint8_t* at);
Value WriteNumber(uint8_t* place, double value);
Value WriteLogical(uint8_t* place, bool value);

// Operators (operators.cpp): `right` lies at `place`, `left` directly behind it.
Status ApplyArithmetic(uint8_t opcode, uint8_t* place, const Value& right, const Value& left,
                       Value* out);
Status ApplyLogical(uint8_t opcode, uint8_t* place, const Value& right, const Value& left,
                    Value* out);
Status ApplyComparison(uint8_t opcode, uint8_t* place, const Value& right, const Value& left,
                       Value* out);

// Function rules (functions.cpp): args[0] is the first argument in source order.
Status ApplyFunction(const ExprEvalState& state, uint8_t code, uint8_t* place, const Value args[3],
                     Value* out);

}  // namespace tk::expr
