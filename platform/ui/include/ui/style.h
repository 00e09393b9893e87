/*
 * Wraps a bit mask in a distinct type per Kind, so styles of different kinds cannot be combined or
 * compared.
 */
#pragma once
// A set of style bits of one kind of window; combine with |, remove with & ~.

template <class Kind>
class IStyleBits {
public:
    constexpr explicit IStyleBits(unsigned long bits = 0) : bits_(bits) {}
    constexpr unsigned long asUnsignedLong() const { return bits_; }
    constexpr bool has(const IStyleBits& other) const
    {
        // Needs all bits of other: 0x5 has 0x4 but not 0x6, and an empty other always passes.
        return (bits_ & other.bits_) == other.bits_;
    }
    friend constexpr IStyleBits operator|(IStyleBits a, IStyleBits b)
    {
        return IStyleBits(a.bits_ | b.bits_);
    }
    friend constexpr IStyleBits operator&(IStyleBits a, IStyleBits b)
    {
        return IStyleBits(a.bits_ & b.bits_);
    }
    // Flips the whole word, unused bits included, so the result is meant as a mask for &.
    constexpr IStyleBits operator~() const { return IStyleBits(~bits_); }
    friend constexpr bool operator==(IStyleBits, IStyleBits) = default;

private:
    unsigned long bits_;
};
