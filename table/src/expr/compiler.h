// The expression compiler: an operator-precedence parser that writes the byte code
// of bytecode.h backwards into its output area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "expr/code_writer.h"
#include "expr/lexer.h"

struct DbfTable;

namespace tk::expr {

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

    // Parses the whole text; false when it does not compile.
    bool CompileBody();
    const CodeWriter& Code() const { return code_; }
    CodeWriter& Code() { return code_; }

private:
    bool ExprParse();
    bool ExprParseOperand();
    // Reads one operator; `*atEnd` when the expression ends here instead.
    bool ExprParseOperator(uint8_t* op, bool* atEnd);
    bool ExprParseCall(size_t nameLength);
    bool ParseParenthesis();
    bool ParseDotKeyword(bool* matched);
    bool ParseName(bool* matched);
    bool ParseNumber();
    bool ParseUnarySign();
    bool ParseTextLiteral();
    bool ParseArguments(uint8_t* count);
    bool PopOperatorsToMarker();

    DbfTable* table_;
    TextCursor text_;
    OperatorStack stack_;
    CodeWriter code_;
};

}  // namespace tk::expr
