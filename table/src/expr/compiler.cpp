/*
 * Turns expression text into prefix byte code in one pass. ExprParse alternates operand and
 * operator: operands are written at once, while operators wait on a stack until one that binds no
 * tighter arrives or the expression ends. Because the output grows backwards, an operator written
 * after its operands stands before them, right operand first: 2*(3+4) is written as 2, 3, 4, +, *
 * and read as *, +, 4, 3, 2. Parentheses and calls recurse into ExprParse over the same stack,
 * each behind its own marker.
 */
#include "expr/compiler.h"

#include <cstring>
#include <string_view>

#include "convert/convert.h"
#include "expr/record_access.h"

namespace tk::expr {

// A higher number binds tighter. The open-parenthesis marker and the empty stack rank below each
// binary operator, so the pop loop in ExprParse stops at them without a test of its own. The
// comparisons share 6 through a range test, which needs their codes to lie together from
// kGreaterEqual to kContained.
int ExprPrecedence(uint8_t entry)
{
    switch (entry) {
        case op::kPower:
            return 9;
        case op::kMultiply:
        case op::kDivide:
            return 8;
        case op::kAdd:
        case op::kSubtract:
            return 7;
        case op::kNot:
            return 5;
        case op::kAnd:
            return 4;
        case op::kOr:
            return 3;
        case op::kOpenParen:
            return 2;
        case op::kStackEmpty:
            return 0;
        default:
            return (entry >= op::kGreaterEqual && entry <= op::kContained) ? 6 : 0;
    }
}

Status ExprCompileState::CompileBody()
{
    // The parse ends at the end of the text or at a ")" or "," that closes
    // nothing; what follows such a character is ignored, as stored keys expect.
    TK_TRY(ExprParse());
    return stack_.Empty() ? Status::Ok() : NotCompiled();
}

Status ExprCompileState::ExprParse()
{
    for (;;) {
        TK_TRY(ExprParseOperand());
        uint8_t op = 0;
        bool atEnd = false;
        TK_TRY(ExprParseOperator(&op, &atEnd));
        if (atEnd) return PopOperatorsToMarker();
        // Equal precedence pops too: operators group from left to right.
        while (ExprPrecedence(stack_.Top()) >= ExprPrecedence(op)) {
            // In 2-3-4 the second minus finds the first on top, 7 against 7, and writes it, which
            // gives (2-3)-4 = -5. Powers group the same way, so 2^3^2 is 64.
            TK_TRY(Written(code_.Byte(stack_.Top())));
            stack_.Pop();
        }
        TK_TRY(Written(stack_.Push(op)));
    }
}

// Leaves the marker itself in place, because ParseParenthesis or ExprParseCall pushed it and pops
// it. That lets each argument of a call end against the same marker.
Status ExprCompileState::PopOperatorsToMarker()
{
    for (uint8_t top = stack_.Top(); top != op::kOpenParen && top != op::kStackEmpty;
         top = stack_.Top()) {
        TK_TRY(Written(code_.Byte(top)));
        stack_.Pop();
    }
    return Status::Ok();
}

Status ExprCompileState::ExprParseOperand()
{
    text_.SkipBlanks();
    if (text_.AtEnd()) return NotCompiled();
    char c = text_.Peek();
    if (c == '(') return ParseParenthesis();
    bool matched = false;
    if (c == '.') {
        Status status = ParseDotKeyword(&matched);
        if (matched) return status;
    }
    // A name that matches nothing leaves the text position where it was, so the same character can
    // still start a number or a quoted text.
    if (ExprIsNameChar(c)) {
        Status status = ParseName(&matched);
        if (matched) return status;
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') return ParseNumber();
    if (c == '\'' || c == '"') return ParseTextLiteral();
    return NotCompiled();
}

Status ExprCompileState::ParseParenthesis()
{
    text_.Advance(1);
    TK_TRY(Written(stack_.Push(op::kOpenParen)));
    TK_TRY(ExprParse());
    text_.SkipBlanks();
    bool closed = !text_.AtEnd() && text_.Peek() == ')';
    text_.Advance(1);
    if (!closed) return NotCompiled();
    stack_.Pop();
    return Status::Ok();
}

Status ExprCompileState::ParseDotKeyword(bool* matched)
{
    struct Keyword {
        const char* word;
        uint8_t code;
    };
    // Longer forms first, so ".TRUE." is not read as ".T" and a name.
    static constexpr Keyword kLiterals[] = {
        {".TRUE.", op::kTrue}, {".FALSE.", op::kFalse}, {".T.", op::kTrue}, {".F.", op::kFalse}};
    *matched = true;
    for (const Keyword& k : kLiterals) {
        if (text_.StartsWithNoCase(k.word)) {
            text_.Advance(std::strlen(k.word));
            return Written(code_.Byte(k.code));
        }
    }
    if (text_.StartsWithNoCase(".NOT.")) {
        // A leading .NOT. negates only the operand that follows it.
        text_.Advance(5);
        TK_TRY(ExprParseOperand());
        return Written(code_.Byte(op::kNot));
    }
    *matched = false;
    return NotCompiled();
}

Status ExprCompileState::ParseName(bool* matched)
{
    size_t run = text_.NameRun();
    TextCursor after = text_;
    after.Advance(run);
    after.SkipBlanks();
    *matched = true;
    // An opening parenthesis after the name makes it a call even when a field has that name, and
    // blanks may stand between the two.
    if (!after.AtEnd() && after.Peek() == '(') return ExprParseCall(run);
    if (text_.Peek(run) == '-' && text_.Peek(run + 1) == '>') {
        // The field node carries no table, so an alias may only name the table
        // being compiled; anything else would read another table's field number
        // from this table's record.
        if (!AliasNamesTable(table_, text_.Position(), run)) return NotCompiled();
        text_.Advance(run + 2);
        run = text_.NameRun();
        int32_t field = FindField(table_, text_.Position(), run);
        if (field < 0) return NotCompiled();
        text_.Advance(run);
        return Written(code_.Field(field));
    }
    int32_t field = FindField(table_, text_.Position(), run);
    if (field >= 0) {
        text_.Advance(run);
        return Written(code_.Field(field));
    }
    *matched = false;
    return NotCompiled();
}

// A sign directly before a number belongs to the number, so -2^2 is the literal -2 squared, 4. A
// length of 0 means that something else follows the sign.
Status ExprCompileState::ParseNumber()
{
    size_t length = 0;
    double value = ParseDecimalNumber(std::string_view(text_.Position(), text_.Left()), &length);
    if (length > 0) {
        text_.Advance(length);
        return Written(code_.Number(value));
    }
    return ParseUnarySign();
}

Status ExprCompileState::ParseUnarySign()
{
    // A sign that no number follows negates (or keeps) the one operand after it:
    // 2*-X is 2 * (0 - X), not (2 * 0) - X.
    bool minus = text_.Peek() == '-';
    text_.Advance(1);
    // The zero is written first so that it becomes the left operand. The operator is then written
    // at once instead of being stacked, so -X^2 squares the result of 0 - X.
    TK_TRY(Written(code_.Number(0.0)));
    TK_TRY(ExprParseOperand());
    return Written(code_.Byte(minus ? op::kSubtract : op::kAdd));
}

Status ExprCompileState::ParseTextLiteral()
{
    char quote = text_.Peek();
    const char* start = text_.Position() + 1;
    // The text ends at the next quote of the kind that opened it, so the other kind may stand
    // inside and there is no escape. A missing closing quote refuses the expression.
    const void* close = std::memchr(start, quote, static_cast<size_t>(text_.End() - start));
    if (close == nullptr) return NotCompiled();
    size_t length = static_cast<size_t>(static_cast<const char*>(close) - start);
    text_.Advance(length + 2);
    return Written(code_.Text(start, length));
}

// A closing character is left unread, because the caller decides whether it fits: ParseParenthesis
// wants ")", ParseArguments also takes ",". Two-character operators are tested before their
// one-character beginnings, or ** would read as * with a missing operand.
Status ExprCompileState::ExprParseOperator(uint8_t* op, bool* atEnd)
{
    text_.SkipBlanks();
    *atEnd = false;
    if (text_.AtEnd() || text_.Peek() == ')' || text_.Peek() == ',') {
        *atEnd = true;
        return Status::Ok();
    }
    size_t length = 1;
    switch (text_.Peek()) {
        case '+':
            *op = op::kAdd;
            break;
        case '-':
            *op = op::kSubtract;
            break;
        case '*':
            if (text_.Peek(1) == '*') {
                *op = op::kPower;
                length = 2;
            } else {
                *op = op::kMultiply;
            }
            break;
        case '/':
            *op = op::kDivide;
            break;
        case '^':
            *op = op::kPower;
            break;
        case '=':
            *op = op::kEqual;
            break;
        case '#':
            *op = op::kNotEqual;
            break;
        case '$':
            *op = op::kContained;
            break;
        case '<':
            if (text_.Peek(1) == '=') {
                *op = op::kLessEqual;
                length = 2;
            } else if (text_.Peek(1) == '>') {
                *op = op::kNotEqual;
                length = 2;
            } else {
                *op = op::kLess;
            }
            break;
        case '>':
            if (text_.Peek(1) == '=') {
                *op = op::kGreaterEqual;
                length = 2;
            } else {
                *op = op::kGreater;
            }
            break;
        case '.':
            // .NOT. takes one operand, so in the place of a binary operator it would
            // drop the operand before it: refused.
            if (text_.StartsWithNoCase(".AND.")) {
                *op = op::kAnd;
                length = 5;
            } else if (text_.StartsWithNoCase(".OR.")) {
                *op = op::kOr;
                length = 4;
            } else {
                return NotCompiled();
            }
            break;
        default:
            return NotCompiled();
    }
    text_.Advance(length);
    return Status::Ok();
}

Status ExprCompileState::ExprParseCall(size_t nameLength)
{
    uint8_t code = ExprFunctionCode(text_.Position(), nameLength);
    if (code == fn::kNone) return NotCompiled();
    text_.Advance(nameLength);
    text_.SkipBlanks();
    text_.Advance(1);  // the "("
    TK_TRY(Written(stack_.Push(op::kOpenParen)));
    uint8_t count = 0;
    TK_TRY(ParseArguments(&count));
    text_.Advance(1);  // the ")"
    stack_.Pop();
    if (code == fn::kStr && count == 1) {
        // STR(field) takes the field's width; any other one argument gets 10.
        double width = 10;
        // The output grows backwards, so its first byte is the opcode of the node finished last,
        // here the whole argument. STR(NUM) on a field 8 wide becomes STR(NUM,8), while STR(NUM+1)
        // starts with the addition and gets 10.
        if (code_.Data()[0] == op::kField) {
            int32_t field = 0;
            std::memcpy(&field, code_.Data() + 1, sizeof field);
            width = FieldWidth(table_, field);
        }
        TK_TRY(Written(code_.Number(width)));
        count = 2;
    }
    // Count and code are written last so that the evaluator meets them first: code, count, then
    // the arguments from last to first.
    TK_TRY(Written(code_.Byte(count)));
    return Written(code_.Byte(code));
}

Status ExprCompileState::ParseArguments(uint8_t* count)
{
    for (;;) {
        text_.SkipBlanks();
        if (text_.AtEnd()) return NotCompiled();
        if (text_.Peek() == ')') return Status::Ok();  // also a "," directly before ")"
        TK_TRY(ExprParse());
        text_.SkipBlanks();
        // The count is stored in one byte, so a 256th argument is refused instead of wrapping the
        // count to 0.
        if (*count == UINT8_MAX) return NotCompiled();
        ++*count;
        if (text_.AtEnd()) return NotCompiled();
        if (text_.Peek() == ')') return Status::Ok();
        if (text_.Peek() != ',') return NotCompiled();
        text_.Advance(1);
    }
}

}  // namespace tk::expr
