// The expression compiler: an operator-precedence parser that writes the byte code
// of bytecode.h backwards into its output area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"
#include "expr/code_writer.h"
#include "expr/lexer.h"

struct DbfTable;

namespace tk::expr {

// What every failed step of the compiler reports: the text does not compile.
constexpr Status NotCompiled()
{
    return Status::Invalid(TK_ERR_EXPRESSION);
}

// A write to the output area or the operator stack as a step's status: a refused
// write means the expression is too long or too deeply nested to compile.
constexpr Status Written(bool written)
{
    return written ? Status::Ok() : NotCompiled();
}

// Binding strength of an operator-stack entry (ExprPrecedence).
int ExprPrecedence(uint8_t entry);

// One compilation: the text position, the table whose fields names refer to, the
// operator stack and the output area.
class ExprCompileState {
public:
    ExprCompileState(DbfTable* table, const char* text, size_t length)
        : table_(table), text_(text, length)
    {
    }
    ExprCompileState(const ExprCompileState&) = delete;
    ExprCompileState& operator=(const ExprCompileState&) = delete;

    // Parses the whole text; NotCompiled() when it does not compile.
    Status CompileBody();
    const CodeWriter& Code() const { return code_; }
    CodeWriter& Code() { return code_; }

private:
    Status ExprParse();
    Status ExprParseOperand();
    // Reads one operator; `*atEnd` when the expression ends here instead.
    Status ExprParseOperator(uint8_t* op, bool* atEnd);
    Status ExprParseCall(size_t nameLength);
    Status ParseParenthesis();
    Status ParseDotKeyword(bool* matched);
    Status ParseName(bool* matched);
    Status ParseNumber();
    Status ParseUnarySign();
    Status ParseTextLiteral();
    Status ParseArguments(uint8_t* count);
    Status PopOperatorsToMarker();

    DbfTable* table_;
    TextCursor text_;
    OperatorStack stack_;
    CodeWriter code_;
};

}  // namespace tk::expr
