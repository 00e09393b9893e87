#pragma once
// IControl: the base of the child controls (static texts, entry fields, buttons,
// containers, canvases) with their shared style bits.

#include "ui/export.h"
#include "ui/style.h"
#include "ui/window.h"

class KOBEL_UI_API IControl : public IWindow {
public:
    // Style bits of controls; each control class adds its own constants.
    using Style = IStyleBits<struct IControlStyleKind>;

    static constexpr Style visible{0x80000000ul};
    static constexpr Style tabStop{0x40000000ul};
    static constexpr Style group{0x20000000ul};

    Style style() const { return style_; }
    IControl& enableTabStop(Boolean on = true);

protected:
    IControl(QWidget* widget, unsigned long id, IWindow* parent, IWindow* owner,
             const IRectangle& rectangle, const Style& style);

private:
    Style style_;
};
