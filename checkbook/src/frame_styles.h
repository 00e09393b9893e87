#pragma once
// The program's two kinds of frame: windows with their menu bar, accelerators and icon
// from their resource id, and fixed-size dialogs centred on their owner's size.

#include "ui/frame_window.h"

namespace checkbook {

inline IFrameWindow::Style resourceWindowStyle()
{
    return IFrameWindow::defaultStyle() | IFrameWindow::animated | IFrameWindow::menuBar |
           IFrameWindow::accelerator | IFrameWindow::minimizedIcon;
}

// The default style with the dialog background, without minimize, maximize and sizing.
inline IFrameWindow::Style dialogStyle()
{
    return (IFrameWindow::defaultStyle() | IFrameWindow::dialogBackground |
            IFrameWindow::animated) &
           ~IFrameWindow::minimizeButton & ~IFrameWindow::maximizeButton &
           ~IFrameWindow::sizingBorder;
}

// A dialog's rectangle on the desktop: centred by the owner's size alone, wherever the
// owner stands (the halves truncate toward zero, so a small owner gives negative values).
inline IRectangle centredOnOwnerSize(const IWindow* owner, long width, long height)
{
    const ISize ownerSize = owner ? owner->size() : ISize();
    const long x = (ownerSize.width() - width) / 2;
    const long y = (ownerSize.height() - height) / 2;
    return IRectangle(x, y, x + width, y + height);
}

}  // namespace checkbook
