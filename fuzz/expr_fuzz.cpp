// Compiles and evaluates arbitrary expression texts over arbitrary record contents.
//
// Input: the expression text, then optionally a NUL and the bytes of the record
// buffer (repeated to its length).  Every expression that compiles is evaluated
// with a capacity taken from the text's length, and the results are checked
// against the evaluator's contract.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "expr_fixture.h"

namespace {

using exprtest::Field;

exprtest::MemTable& Table()
{
    static exprtest::MemTable table{
        {Field("NUM", 'N', 6), Field("DATE", 'D', 8), Field("PAYEE", 'C', 240),
         Field("AMT", 'N', 9, 2), Field("MEMO", 'C', 80), Field("CLEAR", 'C', 1),
         Field("FLAG", 'L', 1), Field("NOTE", 'M', 10), Field("SHORT", 'D', 3)}};
    return table;
}

tk::expr::ClockTime FixedNow()
{
    return {2026, 12, 27, 23, 59, 59};
}

void Check(bool condition)
{
    if (!condition) std::abort();
}

void FillRecord(DbfTable* table, const uint8_t* bytes, size_t size)
{
    for (int16_t i = 1; i < table->recordLength; ++i)
        table->record[i] = size == 0 ? ' ' : bytes[size_t(i - 1) % size];
    table->record[0] = size > 0 && bytes[0] & 1 ? '*' : ' ';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (tk::expr::SetClockSource(&FixedNow), true);
    (void)once;
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t textLength = nul != nullptr ? size_t(nul - data) : size;
    std::string text(reinterpret_cast<const char*>(data), textLength);

    DbfTable* table = Table().get();
    if (nul != nullptr)
        FillRecord(table, nul + 1, size - textLength - 1);
    else
        FillRecord(table, nullptr, 0);

    CompiledExpr* expr = nullptr;
    int16_t compiled = tk::ExprCompile(table, text.c_str(), &expr);
    if (compiled < 0) {
        Check(expr == nullptr);
        return 0;
    }
    Check(text.size() <= 254);

    constexpr int kCanary = 0x5A;
    uint8_t out[3100];
    std::memset(out, kCanary, sizeof out);
    int16_t capacity = int16_t(textLength * 13 % 3050);
    int16_t length = capacity;
    int16_t decimals = -1;
    uint8_t type = tk::ExprEvaluate(expr, &length, out, &decimals);

    Check(type == 'C' || type == 'N' || type == 'D' || type == 'L' || type == 0xFF);
    Check(length >= 0 && length <= 3000);
    Check(decimals == 0 || decimals == 2);
    if (type == 'N') Check(length == 8);
    if (type == 'D') Check(length == 8);
    if (type == 'L') Check(length == 2);
    if (type == 0xFF) Check(length == 0);
    for (size_t i = size_t(capacity); i < sizeof out; ++i) Check(out[i] == kCanary);
    if (type != 0xFF && length > capacity)
        for (int16_t i = 0; i < capacity; ++i) Check(out[i] == 0);

    tk::ExprFree(expr);
    return 0;
}
