#pragma once
// Where the information windows stand, their frame style and their lines.

#include <initializer_list>
#include <string>
#include <utility>

#include "ui/frame_window.h"
#include "ui/static_text.h"

namespace rnqdlg {

// The library's default frame with the dialog background and animation, without
// minimize and maximize buttons and without the sizing border.
IFrameWindow::Style dialogFrameStyle();

// Takes the focus, then moves and sizes the frame to width by height, centred on
// a window of the owner's size standing at the desktop's origin (the owner's
// position plays no part). Without an owner the desktop's size is used.
void placeOverOwnerSize(IFrameWindow& frame, IWindow* owner, long width, long height);

// Centres each line both ways (alignment 5), then sets its text, one line after another.
void showCentredLines(std::initializer_list<std::pair<IStaticText*, std::string>> lines);

}  // namespace rnqdlg
