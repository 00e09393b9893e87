#pragma once
// The scalar types of the OS/2 interfaces that the program and its libraries call, at
// their OS/2 widths (ULONG and BOOL are 32 bits; `long` would be 64 here).

#include <cstdint>

using BOOL = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using PVOID = void*;
using PCSZ = const char*;
using PSZ = char*;
using PULONG = ULONG*;
using LHANDLE = std::uintptr_t;

// The anchor block of a thread that uses the desktop; the profile calls accept any value,
// a null one included.
using HAB = LHANDLE;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr LHANDLE NULLHANDLE = 0;
