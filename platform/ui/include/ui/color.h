/*
 * Holds a colour as three bytes, usable in constant expressions and equal only when all three
 * channels match.
 */
#pragma once
// IColor: a window's background colour as red, green and blue mixes.

#include "ui/base.h"

class IColor : public IBase {
public:
    // Channels left out are 0, so IColor() is black and IColor(255) is pure red.
    constexpr IColor(unsigned char red = 0, unsigned char green = 0, unsigned char blue = 0)
        : red_(red), green_(green), blue_(blue)
    {
    }
    constexpr unsigned char redMix() const { return red_; }
    constexpr unsigned char greenMix() const { return green_; }
    constexpr unsigned char blueMix() const { return blue_; }
    friend constexpr bool operator==(const IColor& a, const IColor& b)
    {
        return a.red_ == b.red_ && a.green_ == b.green_ && a.blue_ == b.blue_;
    }

private:
    unsigned char red_, green_, blue_;
};
