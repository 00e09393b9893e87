#pragma once
// Where the information windows stand, and their frame style.

#include "ui/frame_window.h"

namespace rnqdlg {

// The library's default frame with the dialog background and animation, without
// minimize and maximize buttons and without the sizing border.
IFrameWindow::Style dialogFrameStyle();

// Takes the focus, then moves and sizes the frame to width by height, centred on
// a window of the owner's size standing at the desktop's origin (the owner's
// position plays no part). Without an owner the desktop's size is used.
void placeOverOwnerSize(IFrameWindow& frame, IWindow* owner, long width, long height);

}  // namespace rnqdlg
