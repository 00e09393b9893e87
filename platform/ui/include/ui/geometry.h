#pragma once
// Points, sizes and rectangles in the desktop's own convention: the origin is the
// lower-left corner of the parent (the screen for top-level windows) and y grows
// upward. The layer converts to Qt's top-left convention internally, so rectangles
// can be written exactly as the window layouts give them.

#include "ui/base.h"

class IPoint : public IBase {
public:
    constexpr IPoint() = default;
    constexpr IPoint(long x, long y) : x_(x), y_(y) {}
    constexpr long x() const { return x_; }
    constexpr long y() const { return y_; }
    friend constexpr bool operator==(const IPoint& a, const IPoint& b)
    {
        return a.x_ == b.x_ && a.y_ == b.y_;
    }

private:
    long x_ = 0;
    long y_ = 0;
};

class ISize : public IBase {
public:
    constexpr ISize() = default;
    constexpr ISize(long width, long height) : width_(width), height_(height) {}
    constexpr long width() const { return width_; }
    constexpr long height() const { return height_; }
    friend constexpr bool operator==(const ISize& a, const ISize& b)
    {
        return a.width_ == b.width_ && a.height_ == b.height_;
    }

private:
    long width_ = 0;
    long height_ = 0;
};

// A rectangle given by its corners (x1, y1) lower left and (x2, y2) upper right,
// as in the window layouts: (10, 180, 290, 200) is 280 wide and 20 high.
class IRectangle : public IBase {
public:
    constexpr IRectangle() = default;
    constexpr IRectangle(long x1, long y1, long x2, long y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    constexpr IRectangle(const IPoint& lowerLeft, const ISize& size)
        : x1_(lowerLeft.x()),
          y1_(lowerLeft.y()),
          x2_(lowerLeft.x() + size.width()),
          y2_(lowerLeft.y() + size.height())
    {
    }

    constexpr long minX() const { return x1_; }
    constexpr long minY() const { return y1_; }
    constexpr long maxX() const { return x2_; }
    constexpr long maxY() const { return y2_; }
    constexpr long width() const { return x2_ - x1_; }
    constexpr long height() const { return y2_ - y1_; }
    constexpr IPoint minXMinY() const { return IPoint(x1_, y1_); }
    constexpr ISize size() const { return ISize(width(), height()); }
    constexpr bool isEmpty() const { return width() <= 0 || height() <= 0; }
    friend constexpr bool operator==(const IRectangle& a, const IRectangle& b)
    {
        return a.x1_ == b.x1_ && a.y1_ == b.y1_ && a.x2_ == b.x2_ && a.y2_ == b.y2_;
    }

private:
    long x1_ = 0;
    long y1_ = 0;
    long x2_ = 0;
    long y2_ = 0;
};
