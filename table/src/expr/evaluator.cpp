// ExprEvaluate and the node interpreter.
#include <algorithm>
#include <cstring>

#include "expr/eval_state.h"
#include "expr/expr.h"
#include "expr/record_access.h"

namespace tk::expr {

// Copies bytes instead of dereferencing a double, because a value starts right behind its
// neighbour: after a text of 3 bytes a number lies at offset 3.
double ReadNumber(const uint8_t* at)
{
    double value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

int16_t ReadLogical(const uint8_t* at)
{
    int16_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Writes without a room test, so the caller must have made sure of kNumberSize bytes at the place.
Value WriteNumber(uint8_t* place, double value)
{
    std::memcpy(place, &value, sizeof value);
    return {kTypeNumber, place, kNumberSize};
}

Value WriteLogical(uint8_t* place, bool value)
{
    int16_t flag = value ? 1 : 0;
    std::memcpy(place, &flag, sizeof flag);
    return {kTypeLogical, place, kLogicalSize};
}

// Consumes exactly one node, operands included, so the position then stands on the next node and
// callers need no node lengths. The tests go by opcode ranges and depend on the numbering: a code
// up to kNumber must be one of the four literals, as EvalLiteral reads any code it does not name
// as a number.
Status ExprEvalState::ExprEvalNode(uint8_t* place, Value* out)
{
    uint8_t opcode = NextByte();
    if (opcode <= op::kNumber) return EvalLiteral(opcode, place, out);
    if (opcode == op::kField) return EvalField(place, out);
    if (opcode == op::kNot) return EvalNot(place, out);
    if (opcode >= op::kAdd && opcode <= op::kContained) return EvalBinary(opcode, place, out);
    if (opcode >= fn::kFirst && opcode <= fn::kLast) return EvalCall(opcode, place, out);
    return BadCode();
}

Status ExprEvalState::EvalLiteral(uint8_t opcode, uint8_t* place, Value* out)
{
    switch (opcode) {
        case op::kTrue:
        case op::kFalse:
            if (!HasRoom(place, kLogicalSize)) return NoRoom();
            *out = WriteLogical(place, opcode == op::kTrue);
            return Status::Ok();
        case op::kText: {
            uint8_t length = NextByte();
            if (!HasRoom(place, length)) return NoRoom();
            std::memcpy(place, pos_, length);
            pos_ += length;
            *out = {kTypeChar, place, length};
            return Status::Ok();
        }
        default:  // op::kNumber
            if (!HasRoom(place, kNumberSize)) return NoRoom();
            *out = WriteNumber(place, ReadNumber(pos_));
            pos_ += kNumberSize;
            return Status::Ok();
    }
}

Status ExprEvalState::EvalField(uint8_t* place, Value* out)
{
    int32_t field = 0;
    std::memcpy(&field, pos_, sizeof field);
    pos_ += sizeof field;
    uint8_t type = FieldType(table_, field);
    switch (type) {
        case kTypeChar:
        case kTypeDate: {
            int32_t width = type == kTypeDate ? kDateSize : FieldWidth(table_, field);
            const uint8_t* bytes = FieldBytes(table_, field);
            if (bytes == nullptr) return NoRecord();
            if (!HasRoom(place, width)) return NoRoom();
            // A D field narrower than 8 (a foreign table) would give short dates: its
            // stored bytes are copied and the rest blank-filled.
            int32_t stored = std::min(width, FieldWidth(table_, field));
            // A D field of 6 bytes gives 6 copied and 2 blanks; for a C field both widths are
            // equal and nothing is filled.
            std::memcpy(place, bytes, static_cast<size_t>(stored));
            std::memset(place + stored, ' ', static_cast<size_t>(width - stored));
            *out = {type, place, width};
            return Status::Ok();
        }
        case kTypeNumber:
            if (!HasRoom(place, kNumberSize)) return NoRoom();
            *out = WriteNumber(place, FieldNumber(table_, field));
            // Keeps the largest count met so far: fields with 2 and 3 decimals leave 3. IIF counts
            // both of its branches, since both are evaluated.
            decimals_ =
                std::max<uint16_t>(decimals_, static_cast<uint16_t>(FieldDecimals(table_, field)));
            return Status::Ok();
        case kTypeLogical:
            if (!HasRoom(place, kLogicalSize)) return NoRoom();
            *out = WriteLogical(place, FieldTrue(table_, field));
            return Status::Ok();
        default:  // memo fields and unknown types have no expression value
            return WrongType();
    }
}

// The code holds the right operand first, so it is evaluated first. For 7-2 the 2 fills bytes 0 to
// 7 from the place and the 7 fills bytes 8 to 15; the result then starts at byte 0. Both sides run
// even for .AND. and .OR., so a failing operand fails the node whatever the other one is.
Status ExprEvalState::EvalBinary(uint8_t opcode, uint8_t* place, Value* out)
{
    Value right, left;
    TK_TRY(ExprEvalNode(place, &right));
    TK_TRY(ExprEvalNode(place + right.length, &left));
    // Two empty texts leave less room than a comparison's result needs.
    if (opcode >= op::kGreaterEqual && !HasRoom(place, kLogicalSize)) return NoRoom();
    if (opcode <= op::kPower) return ApplyArithmetic(opcode, place, right, left, out);
    if (opcode <= op::kOr) return ApplyLogical(opcode, place, right, left, out);
    return ApplyComparison(opcode, place, right, left, out);
}

// The result overwrites the operand, which has the same size, so no room test is needed.
Status ExprEvalState::EvalNot(uint8_t* place, Value* out)
{
    Value operand;
    TK_TRY(ExprEvalNode(place, &operand));
    if (operand.type != kTypeLogical) return WrongType();
    *out = WriteLogical(place, ReadLogical(place) == 0);
    return Status::Ok();
}

// Arguments stand in the code from last to first and are laid out the same way: SUBSTR('ABC',2,1)
// puts the 1 at offset 0, the 2 at 8 and the text at 16. An argument not given keeps length 0 and
// type kTypeNone, so a single argument lies at the place itself.
Status ExprEvalState::EvalCall(uint8_t code, uint8_t* place, Value* out)
{
    // Room for the fixed-size results (dates, times, numbers) of every function.
    constexpr int kCallRoom = 10;
    // Tested up front, because an empty text or no argument at all reserves nothing, and the
    // functions write their fixed-size results without a test.
    if (!HasRoom(place, kCallRoom)) return NoRoom();
    uint8_t count = NextByte();
    Value args[3];
    // Arguments beyond the third are evaluated in the third's slot and dropped.
    for (int k = count; k >= 3; --k) TK_TRY(ExprEvalNode(place, &args[2]));
    uint8_t* second = place + args[2].length;
    if (count >= 2) TK_TRY(ExprEvalNode(second, &args[1]));
    uint8_t* first = second + args[1].length;
    if (count >= 1) TK_TRY(ExprEvalNode(first, &args[0]));
    return ApplyFunction(*this, code, place, args, out);
}

}  // namespace tk::expr

namespace tk {

uint8_t ExprEvaluate(const CompiledExpr* expr, int16_t* length, void* out, int16_t* decimals)
{
    if (expr == nullptr) return kExprNoValue;
    const auto* block = reinterpret_cast<const uint8_t*>(expr);
    const uint8_t* code = block + expr::kTextOffset + block[expr::kTextLengthOffset];

    // The work area lives on the stack: no allocation per key.  One byte beyond
    // its end stays free for a terminator (see SOUNDEX).
    alignas(8) uint8_t work[expr::kEvalWorkArea + 1];
    expr::ExprEvalState state(code, work + expr::kEvalWorkArea, ExprTable(expr));
    expr::Value value;
    bool ok = state.ExprEvalNode(work, &value).ok();

    int32_t capacity = length != nullptr ? std::max<int16_t>(*length, 0) : 0;
    if (out == nullptr) capacity = 0;
    // Set on failure too, from the fields read before the failing step.
    if (decimals != nullptr) *decimals = static_cast<int16_t>(state.Decimals());
    if (!ok) {
        // Callers use length and bytes without testing the type: keep both safe.
        if (capacity > 0) std::memset(out, 0, static_cast<size_t>(capacity));
        if (length != nullptr) *length = 0;
        return kExprFailed;
    }
    // A 20-byte value with a capacity of 10 gives ten zero bytes, a length of 20 and the value's
    // real type, so the caller can tell how much room it needs.
    if (value.length <= capacity)
        std::memcpy(out, value.at, static_cast<size_t>(value.length));
    else if (capacity > 0)
        std::memset(out, 0, static_cast<size_t>(capacity));
    if (length != nullptr) *length = static_cast<int16_t>(value.length);
    return value.type;
}

}  // namespace tk
