// The one boundary between the engine's C++ and its C callers.  Every exported
// function is a one-line wrapper: its body runs inside Guard, which turns anything
// thrown (an allocation failure above all) into the function's failure result, so
// that no exception ever reaches a C caller.  Resources a body holds are owned by
// objects, so a throw releases them on the way out.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "base/status.h"

namespace tk {

// Runs `body` and returns what it returns; `onFailure` when it throws.
template <class R, class Body>
R Guard(R onFailure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
}

// For functions whose result is a status code: `body` gives a Status (or a code);
// a throw gives -50, the status of an allocation failure, since nothing else throws.
template <class Body>
int16_t GuardStatus(Body&& body) noexcept
{
    try {
        if constexpr (std::is_same_v<decltype(body()), Status>) {
            return std::forward<Body>(body)().code();
        } else {
            return std::forward<Body>(body)();
        }
    } catch (...) {
        return TK_ERR_NO_MEMORY;
    }
}

// For functions that report through an out-parameter `status` and return a value:
// a throw sets *status to -50 (when given) and returns `onFailure`.
template <class R, class Body>
R GuardOut(int16_t* status, R onFailure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        if (status != nullptr) *status = TK_ERR_NO_MEMORY;
        return onFailure;
    }
}

}  // namespace tk
