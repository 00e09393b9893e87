// The result of every internal operation of the engine: a status code of tabkit.h
// (0 for success, a TK_ERR_* value otherwise) and, for failures, the cause behind it.
// The code is what an exported function reports; the cause lets an inner layer tell
// apart failures that share a code (a corrupt page from a failed read, a stale path
// from a missing key) without a status type of its own.
#pragma once

#include <cstdint>

#include "tabkit.h"

namespace tk {

enum class Cause : uint8_t {
    None,       // success, or a failure with nothing more to say than its code
    Io,         // a read or write failed (a full disk included)
    Corrupt,    // a file contradicts its own layout
    NotFound,   // no such key, record, field or file
    Duplicate,  // the entry is already there
    NoMemory,   // an allocation failed
    Stale,      // what was read earlier no longer matches the file (another writer)
    Refused,    // a lock or share mode was refused
    Invalid,    // a wrong argument or an unsupported request
};

class [[nodiscard]] Status {
public:
    constexpr Status() = default;

    static constexpr Status Ok() { return Status(); }
    // A failure with the given code (TK_ERR_FAILED unless said) and cause.
    static constexpr Status Fail(int16_t code = TK_ERR_FAILED, Cause cause = Cause::None)
    {
        return Status(code, cause);
    }
    static constexpr Status Io(int16_t code = TK_ERR_FAILED) { return {code, Cause::Io}; }
    static constexpr Status Corrupt(int16_t code = TK_ERR_FAILED) { return {code, Cause::Corrupt}; }
    static constexpr Status NotFound(int16_t code = TK_ERR_FAILED)
    {
        return {code, Cause::NotFound};
    }
    static constexpr Status Duplicate() { return {TK_ERR_FAILED, Cause::Duplicate}; }
    static constexpr Status NoMemory() { return {TK_ERR_NO_MEMORY, Cause::NoMemory}; }
    static constexpr Status Stale() { return {TK_ERR_FAILED, Cause::Stale}; }
    static constexpr Status Refused(int16_t code = TK_ERR_ACCESS) { return {code, Cause::Refused}; }
    static constexpr Status Invalid(int16_t code = TK_ERR_FAILED) { return {code, Cause::Invalid}; }

    constexpr bool ok() const { return code_ == TK_OK; }
    constexpr int16_t code() const { return code_; }
    constexpr Cause cause() const { return cause_; }
    constexpr bool Is(Cause cause) const { return !ok() && cause_ == cause; }
    // The same failure reported under another code (an exported function's own).
    constexpr Status WithCode(int16_t code) const { return ok() ? *this : Status(code, cause_); }

    friend constexpr bool operator==(Status a, Status b) { return a.code_ == b.code_; }

private:
    constexpr Status(int16_t code, Cause cause) : code_(code), cause_(cause) {}
    int16_t code_ = TK_OK;
    Cause cause_ = Cause::None;
};

}  // namespace tk

// Returns from the enclosing function when `expr` gives a failed Status.
#define TK_TRY(expr)                                     \
    do {                                                 \
        ::tk::Status tk_try_status_ = (expr);            \
        if (!tk_try_status_.ok()) return tk_try_status_; \
    } while (0)
