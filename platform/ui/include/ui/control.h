#pragma once
// IControl: the base of the child controls (static texts, entry fields, buttons,
// containers, canvases) with their shared style bits.

#include "ui/style.h"
#include "ui/window.h"

// A colour for a window's background.
class IColor : public IBase {
public:
  constexpr IColor(unsigned char red = 0, unsigned char green = 0, unsigned char blue = 0)
      : red_(red), green_(green), blue_(blue) {}
  constexpr unsigned char redMix() const { return red_; }
  constexpr unsigned char greenMix() const { return green_; }
  constexpr unsigned char blueMix() const { return blue_; }
  friend constexpr bool operator==(const IColor& a, const IColor& b) {
    return a.red_ == b.red_ && a.green_ == b.green_ && a.blue_ == b.blue_;
  }

private:
  unsigned char red_, green_, blue_;
};

class IControl : public IWindow {
public:
  // Style bits of controls; each control class adds its own constants.
  using Style = IStyleBits<struct IControlStyleKind>;

  static constexpr Style visible{0x80000000ul};
  static constexpr Style tabStop{0x40000000ul};
  static constexpr Style group{0x20000000ul};

  Style style() const { return style_; }
  IControl& enableTabStop(Boolean on = true);
  IControl& setBackgroundColor(const IColor& color);
  IColor backgroundColor() const;

protected:
  IControl(QWidget* widget, unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
           const Style& style);

private:
  Style style_;
};

// The background colour of any window (a frame's dialog background, for instance).
IColor backgroundColorOf(const IWindow& window);
