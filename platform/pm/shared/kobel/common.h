/*
 * kobel/common.h - the small definitions that the desktop layer (platform/pm) and the
 * utility library's C interface (rnqent.h) share, defined here once: the OS/2 scalar
 * types at their OS/2 widths, the print spooler's queue record and, for C++, the
 * version text that the utility library and the information dialogs show.
 * Compiles as C on its own.
 */
#ifndef KOBEL_COMMON_H
#define KOBEL_COMMON_H

#include <stdint.h>

/* ULONG and BOOL are 32 bits, as on OS/2 (`long` would be 64 here). */
typedef uint32_t BOOL;
typedef uint32_t ULONG;
typedef uintptr_t LHANDLE;
typedef LHANDLE HWND; /* a window of the window layer by its handle value */

/* One printer queue as the spooler describes it.  The texts lie in the same block as
 * the records (after the last record), so a whole list is one block; a text the
 * scheduler does not give is "". */
typedef struct PRQINFO3 {
    char* pszName;        /* the queue's name, as jobs name it */
    char* pszDescription; /* what the administrator calls the printer, or "" */
    char* pszLocation;    /* where it stands, or "" */
    char* pszDriver;      /* the driver, as make and model, or "" */
    uint16_t fDefault;    /* 1 for the user's default queue, else 0 */
    uint16_t fsState;     /* 3 idle, 4 printing, 5 stopped */
} PRQINFO3;

#ifdef __cplusplus
#include <charconv>
#include <string>

namespace kobel {

/* A version as "%4.2lf" shows it: two decimals in a field of at least four characters
 * ("1.00", " inf"), with a decimal point whatever locale the program set, and every
 * digit of the largest value kept. */
inline std::string formatVersion(double value)
{
    char digits[320]; /* -DBL_MAX has 309 digits before the point */
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    std::string text(digits, result.ec == std::errc() ? result.ptr : digits);
    if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
    return text;
}

} /* namespace kobel */
#endif

#endif /* KOBEL_COMMON_H */
