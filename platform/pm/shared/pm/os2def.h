#pragma once
// The scalar types of the OS/2 interfaces that the program and its libraries call, at
// their OS/2 widths (ULONG and BOOL are 32 bits; `long` would be 64 here).

#include <stdint.h>

// BOOL, ULONG, LHANDLE and HWND, which the utility library's C header shares.
#include "kobel/common.h"

typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef void* PVOID;
typedef const char* PCSZ;
typedef char* PSZ;
typedef ULONG* PULONG;

// The anchor block of a thread that uses the desktop; the profile calls accept any value,
// a null one included.
typedef LHANDLE HAB;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr LHANDLE NULLHANDLE = 0;
