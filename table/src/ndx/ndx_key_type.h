// The type and length of the key an expression gives, learnt without a value.
#pragma once

#include <cstdint>

#include "expr/expr.h"

namespace tk::ndx {

inline uint8_t KeyTypeOf(const CompiledExpr* expr, int16_t* length)
{
    int16_t decimals = 0;
    *length = 0;
    return ExprEvaluate(expr, length, nullptr, &decimals);
}

}  // namespace tk::ndx
