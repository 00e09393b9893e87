#pragma once
// The one Qt application object behind the layer, made on first use.

class QSize;

namespace kobel::ui {

// Makes the QApplication when the program has none yet; every window, box and
// pointer call goes through here first.
void ensureQtApplication();

// The screen's size in pixels (the desktop window's size).
QSize screenSize();

// Top-level frames report when they open (are shown) and when they close or are
// destroyed, so that the message loop ends with the last open one.
void frameOpened(const void* frame);
void frameGone(const void* frame);

}  // namespace kobel::ui
