// Accelerator tables as Qt shortcuts on a frame: each entry's key (F1 to F12 or a
// character, with Ctrl, Alt and Shift) sends its command to the frame as WM_COMMAND.
#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>
#include <set>

#include "frame_widget.h"
#include "menu_builder.h"
#include "ui/exception.h"
#include "ui/frame_window.h"
#include "ui/handler.h"

namespace kobel::ui {
namespace {

QKeyCombination keyOf(const IAcceleratorEntry& entry)
{
    Qt::KeyboardModifiers modifiers;
    if (entry.flags & AF_CONTROL) modifiers |= Qt::ControlModifier;
    if (entry.flags & AF_ALT) modifiers |= Qt::AltModifier;
    if (entry.flags & AF_SHIFT) modifiers |= Qt::ShiftModifier;
    if (entry.flags & AF_VIRTUALKEY) {
        if (entry.key < VK_F1 || entry.key > VK_F12)
            throw IInvalidParameter("accelerator with an unsupported virtual key " +
                                    std::to_string(entry.key));
        return QKeyCombination(modifiers, Qt::Key(Qt::Key_F1 + int(entry.key - VK_F1)));
    }
    if ((entry.flags & AF_CHAR) && entry.key > 0x20 && entry.key < 0x7F) {
        // Qt names letter keys by their capitals and tells a capital by Shift: the table
        // lists "c" and "C" so that the key works with and without Shift.
        char c = static_cast<char>(entry.key);
        if (c >= 'A' && c <= 'Z') modifiers |= Qt::ShiftModifier;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return QKeyCombination(modifiers, Qt::Key(c));
    }
    throw IInvalidParameter("accelerator of an unsupported kind, flags " +
                            std::to_string(entry.flags));
}

// The original desktop translates no accelerator of a disabled menu item; only the
// item's own state counts, so a key works while the item's submenu is disabled.
bool itemRefusesAccelerator(IFrameWindow& frame, unsigned long command)
{
    auto* widget = static_cast<FrameWidget*>(frame.widget());
    QAction* item = widget ? findMenuItem(widget->menuBar(), command) : nullptr;
    return item != nullptr && !item->isEnabled();
}

}  // namespace

void installAccelerators(const IAcceleratorTable& table, IFrameWindow& frame)
{
    // Qt treats two shortcuts of one key as ambiguous and fires neither, so the first
    // entry of a key wins.
    std::set<int> seen;
    IWindowHandle target = frame.handle();
    for (const IAcceleratorEntry& entry : table.entries) {
        QKeyCombination key = keyOf(entry);
        if (!seen.insert(key.toCombined()).second) continue;
        auto* shortcut = new QShortcut(QKeySequence(key), frame.widget());
        shortcut->setContext(Qt::WindowShortcut);
        unsigned long command = entry.command;
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [target, command] {
            auto* window = dynamic_cast<IFrameWindow*>(IWindow::windowWithHandle(target));
            if (window && !itemRefusesAccelerator(*window, command))
                window->sendCommand(command, CMDSRC_ACCELERATOR);
        });
    }
    auto* widget = static_cast<FrameWidget*>(frame.widget());
    yieldMnemonicsToAccelerators(widget, widget->menuBar());
}

}  // namespace kobel::ui
