#pragma once
// Turns the program's menu and accelerator resources into Qt menus and shortcuts
// that send WM_COMMAND to their frame.

#include <QString>

#include "ui/resources.h"

class IFrameWindow;
class QAction;
class QMenuBar;
class QWidget;

namespace kobel::ui {

// The property of each action holding its command id.
inline constexpr const char* itemIdProperty = "kobelItemId";
// The property holding the item's text as the resource stores it.
inline constexpr const char* itemTextProperty = "kobelItemText";

// "~New\tCtrl+N" as Qt shows it: "&New\tCtrl+N" ("&" itself doubled).
QString qtMenuText(const std::string& text);

QMenuBar* buildMenuBar(const IMenuTemplate& menu, IFrameWindow& frame);
// The action (an item's, or a submenu's own) with this id at any depth, or null.
QAction* findMenuItem(QMenuBar* menuBar, unsigned long id);

void installAccelerators(const IAcceleratorTable& table, IFrameWindow& frame);

// A key that is both one of the frame's accelerators and a mnemonic of its menu bar
// goes to the accelerator, as the original desktop translates accelerators before the
// menus see a key (Qt would call the key ambiguous and do nothing): such a menu-bar
// item loses its mnemonic. Runs whenever a frame gets a menu bar or accelerators.
void yieldMnemonicsToAccelerators(QWidget* frameWidget, QMenuBar* menuBar);

}  // namespace kobel::ui
