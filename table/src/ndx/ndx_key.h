// How .NDX keys compare.  Character keys compare as unsigned bytes; numeric and date
// keys are 8-byte doubles (host order, little-endian on disk as on this machine) under a
// total order, so that a NaN or any other odd bit pattern from a foreign file can never
// make the tree's order inconsistent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tk::ndx {

enum class KeyKind : uint8_t { Character, Numeric };

// Total order of doubles: -0 equals +0; every NaN equals every other NaN and sorts
// after +infinity.  Returns -1, 0 or 1.
int CompareNumeric(double a, double b);

// Compares a search key with a stored key over `length` bytes (character keys) or as
// doubles (numeric keys, length ignored).
int CompareKeys(KeyKind kind, const uint8_t* search, const uint8_t* stored, size_t length);

}  // namespace tk::ndx
