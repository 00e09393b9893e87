// The operators: arithmetic and joins, logical connectives, comparisons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "expr/eval_state.h"

namespace tk::expr {
namespace {

double Arithmetic(uint8_t opcode, double left, double right)
{
    switch (opcode) {
        case op::kAdd:
            return left + right;
        case op::kSubtract:
            return left - right;
        case op::kMultiply:
            return left * right;
        case op::kDivide:
            return right == 0 ? 0 : left / right;  // no failure for x/0
        default:
            return std::pow(left, right);  // op::kPower
    }
}

// The texts lie right then left; the join puts the left one first.  With "-" the
// left text's trailing blanks move behind the right text.
Value JoinTexts(uint8_t opcode, uint8_t* place, const Value& right, const Value& left)
{
    // The two texts must touch, the right one first at `place`; rotating them there needs no
    // second buffer. For "AB " - "CD" the bytes go from "CDAB " to "AB CD", and the second
    // rotation makes them "ABCD ".
    uint8_t* end = place + right.length + left.length;
    std::rotate(place, place + right.length, end);
    if (opcode == op::kSubtract) {
        uint8_t* leftEnd = place + left.length;
        uint8_t* blanks = leftEnd;
        while (blanks > place && blanks[-1] == ' ') --blanks;
        std::rotate(blanks, leftEnd, end);
    }
    // The blanks are moved, not dropped, so the length is the sum for both operators.
    return {kTypeChar, place, right.length + left.length};
}

bool Contains(const Value& text, const Value& part)
{
    // An empty part is found in every text, an empty one included.
    if (part.length == 0) return true;
    // A part longer than the text fails this bound at once, so memcmp never reads past the text.
    for (int32_t s = 0; s + part.length <= text.length; ++s)
        if (std::memcmp(text.at + s, part.at, static_cast<size_t>(part.length)) == 0) return true;
    return false;
}

bool CompareNumbers(uint8_t opcode, double left, double right)
{
    // An unordered pair (NaN) is unequal and neither greater nor less.
    switch (opcode) {
        case op::kGreaterEqual:
            return left >= right;
        case op::kLessEqual:
            return left <= right;
        case op::kGreater:
            return left > right;
        case op::kLess:
            return left < right;
        case op::kEqual:
            return left == right;
        default:
            return !(left == right);  // op::kNotEqual
    }
}

// Texts and dates compare on the shorter length, so a text equals its prefixes.
bool CompareTexts(uint8_t opcode, const Value& left, const Value& right)
{
    size_t common = static_cast<size_t>(std::min(left.length, right.length));
    // An empty text equals any other, and memcmp is not called for it. For "SMITH" and "SM" `c` is
    // 0, so = and >= hold while > does not. Bytes compare as unsigned values, so "a" sorts after
    // "Z".
    int c = common == 0 ? 0 : std::memcmp(left.at, right.at, common);
    switch (opcode) {
        case op::kGreaterEqual:
            return c >= 0;
        case op::kLessEqual:
            return c <= 0;
        case op::kGreater:
            return c > 0;
        case op::kLess:
            return c < 0;
        case op::kEqual:
            return c == 0;
        default:
            return c != 0;  // op::kNotEqual
    }
}

}  // namespace

Status ApplyArithmetic(uint8_t opcode, uint8_t* place, const Value& right, const Value& left,
                       Value* out)
{
    if (left.type != right.type) return WrongType();
    // Both operands are read into doubles before WriteNumber runs, so the result may overwrite
    // them at `place`.
    if (left.type == kTypeNumber) {
        *out = WriteNumber(place, Arithmetic(opcode, ReadNumber(left.at), ReadNumber(right.at)));
        return Status::Ok();
    }
    // Texts take only + and -; a pair of any other type falls through to WrongType.
    if (left.type == kTypeChar && (opcode == op::kAdd || opcode == op::kSubtract)) {
        *out = JoinTexts(opcode, place, right, left);
        return Status::Ok();
    }
    return WrongType();
}

Status ApplyLogical(uint8_t opcode, uint8_t* place, const Value& right, const Value& left,
                    Value* out)
{
    // Both sides have been evaluated by now, so nothing is short-circuited; a wrong type on either
    // side fails even when the other decides the result.
    if (left.type != kTypeLogical || right.type != kTypeLogical) return WrongType();
    bool l = ReadLogical(left.at) != 0;
    bool r = ReadLogical(right.at) != 0;
    *out = WriteLogical(place, opcode == op::kAnd ? (l && r) : (l || r));
    return Status::Ok();
}

Status ApplyComparison(uint8_t opcode, uint8_t* place, const Value& right, const Value& left,
                       Value* out)
{
    // Logical values cannot be compared, not even for equality.
    if (left.type != right.type || left.type == kTypeLogical) return WrongType();
    bool result = false;
    if (opcode == op::kContained) {
        if (left.type != kTypeChar) return WrongType();
        // The arguments are swapped: the left operand is the part looked for, the right one the
        // text.
        result = Contains(right, left);
    } else if (left.type == kTypeNumber) {
        result = CompareNumbers(opcode, ReadNumber(left.at), ReadNumber(right.at));
    } else {
        result = CompareTexts(opcode, left, right);
    }
    *out = WriteLogical(place, result);
    return Status::Ok();
}

}  // namespace tk::expr
