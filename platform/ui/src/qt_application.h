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

// Whether a termination signal has asked the program to end: from then on modal runs,
// message boxes and file dialogs end at once, as their close or Cancel would.
bool terminationRequested();
void setTerminationRequested(bool requested);

// Ends every modal run in progress as its close would: modal frames as by their system
// menu's Close, the layer's message boxes and file dialogs as by their Cancel.
void endModalRuns();
// Whether any modal run (a modal frame, a message box or a file dialog) is in progress.
bool modalRunsActive();

}  // namespace kobel::ui
