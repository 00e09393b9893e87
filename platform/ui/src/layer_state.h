#pragma once
// Everything the layer keeps for the whole process, in one place.
//
// The layer is a static library, and a shared library built on it (the
// information dialogs) carries its own copy of the code beside the program's.
// Both copies must see one set of windows, one modal driver, one record of
// message boxes and one set of resources, so the state hangs off the one Qt
// application object of the process (Qt itself is shared) instead of living in
// each copy's globals. Every copy is built from the same sources in one build,
// so they agree on this layout.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/frame_window.h"
#include "ui/modal_driver.h"
#include "ui/resources.h"

class QEventLoop;

namespace kobel::ui {

struct LayerState {
  std::map<unsigned long, IWindow*> windows;  // live windows by handle value
  unsigned long nextHandle = 0x10000;         // handles are never reused within a run
  IWindow* desktop = nullptr;
  IModalDriver* driver = nullptr;
  std::vector<IMessageBoxRecord> messageBoxes;
  std::set<const void*> openFrames;  // frames shown and not yet closed
  QEventLoop* runningLoop = nullptr;
  unsigned long pointer = 1;  // SPTR_ARROW
  IFrameWindow::Style defaultFrameStyle = IFrameWindow::titleBar | IFrameWindow::systemMenu |
                                          IFrameWindow::minimizeButton | IFrameWindow::maximizeButton |
                                          IFrameWindow::sizingBorder | IFrameWindow::windowList |
                                          IFrameWindow::appDBCSStatus;
  unsigned shellStep = 0;
  std::map<unsigned long, IMenuTemplate> menus;
  std::map<unsigned long, IAcceleratorTable> acceleratorTables;
  std::map<unsigned long, IString> strings;
  std::map<unsigned long, std::vector<unsigned char>> icons;
};

// The process's state; makes the Qt application first when there is none.
LayerState& layerState();

}  // namespace kobel::ui
