// ExprCompile and the CompiledExpr block: header, allocation, release.
#include <cstring>

#include "dbf/table.h"
#include "expr/bytecode.h"
#include "expr/compiler.h"
#include "expr/expr.h"

namespace tk {
namespace {

// Builds and reads a single heap block holding a table handle, the expression's source text and
// its code. ExprCompile compiles the body first and then adds the header, because the writer fills
// its area from the end downward. The accessors rely on the header's fixed offsets.
const uint8_t* BlockBytes(const CompiledExpr* expr)
{
    return reinterpret_cast<const uint8_t*>(expr);
}

// The header goes in front of the code: text and NUL, n, 0x02, the table handle.
bool WriteHeader(expr::CodeWriter& code, DbfTable* table, const char* text, size_t length)
{
    size_t n = length + 1;
    return code.Bytes(text, n) && code.Byte(static_cast<uint8_t>(n)) &&
           code.Byte(expr::op::kText) && code.Bytes(&table, expr::kHandleSize);
}

}  // namespace

// Every failure returns -1 and leaves *out unwritten.
int16_t ExprCompile(DbfTable* table, const char* text, CompiledExpr** out)
{
    if (table == nullptr || text == nullptr || out == nullptr) return -1;
    // Scanning stops at 255 bytes: 254 characters pass and give n = 255, the most its byte holds.
    size_t length = strnlen(text, expr::kMaxTextLength + 1);
    if (length > expr::kMaxTextLength) return -1;

    expr::ExprCompileState state(table, text, length);
    if (!state.CompileBody().ok()) return -1;
    expr::CodeWriter& code = state.Code();
    if (!WriteHeader(code, table, text, length)) return -1;

    size_t size = code.Used();
    void* block = LibAlloc(size);
    if (block == nullptr) return -1;
    std::memcpy(block, code.Data(), size);
    *out = static_cast<CompiledExpr*>(block);
    // The writer's area caps size at 2940 with an 8-byte handle, so the cast cannot overflow.
    return static_cast<int16_t>(size);
}

void ExprFree(CompiledExpr* expr)
{
    if (expr != nullptr) LibFree(expr);
}

const char* ExprText(const CompiledExpr* expr)
{
    return reinterpret_cast<const char*>(BlockBytes(expr) + expr::kTextOffset);
}

DbfTable* ExprTable(const CompiledExpr* expr)
{
    DbfTable* table = nullptr;
    std::memcpy(&table, BlockBytes(expr), expr::kHandleSize);
    return table;
}

}  // namespace tk
