// The exported functions are called from C, where no exception can be caught.
#pragma once

#include <utility>

namespace rnqent {

// Runs `body` and returns its result; a failure of the layers below that arrives as an
// exception (the window layer's, or memory running out) returns `failure` instead.
template <class Result, class Body>
Result withoutExceptions(Result failure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

}  // namespace rnqent
