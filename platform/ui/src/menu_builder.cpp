// Builds Qt menus from the menu templates of the program's resources; each item
// keeps its id and sends it to the frame as WM_COMMAND.
#include "menu_builder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "ui/frame_window.h"
#include "ui/handler.h"

namespace kobel::ui {
namespace {

void sendToFrame(IWindowHandle frame, unsigned long id)
{
    // The frame is found by handle, not by pointer: handles are never reused, so a command sent
    // after the frame is gone finds null and is dropped.
    if (IWindow* window = IWindow::windowWithHandle(frame)) window->sendCommand(id, CMDSRC_MENU);
}

void markItem(QAction* action, const IMenuItemTemplate& item)
{
    action->setProperty(itemIdProperty, QVariant::fromValue<qulonglong>(item.id));
    action->setProperty(itemTextProperty, QString::fromLocal8Bit(item.text.c_str()));
    action->setEnabled((item.attribute & MIA_DISABLED) == 0);
    if (item.attribute & MIA_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
}

// Declared ahead because addItem() and addItems() call each other, once per submenu level.
void addItems(QWidget* menu, const std::vector<IMenuItemTemplate>& items, IWindowHandle frame);

void addItem(QWidget* menu, const IMenuItemTemplate& item, IWindowHandle frame)
{
    // Tested first, so an item that also has the submenu style becomes a separator. It keeps its
    // id and can be found like the others.
    if (item.style & MIS_SEPARATOR) {
        QAction* separator = new QAction(menu);
        separator->setSeparator(true);
        separator->setProperty(itemIdProperty, QVariant::fromValue<qulonglong>(item.id));
        menu->addAction(separator);
        return;
    }
    if (item.style & MIS_SUBMENU) {
        QMenu* submenu = new QMenu(qtMenuText(item.text), menu);
        // The submenu's id and state go on its menuAction(), the action its parent's list holds
        // and findIn() meets.
        markItem(submenu->menuAction(), item);
        addItems(submenu, item.items, frame);
        menu->addAction(submenu->menuAction());
        return;
    }
    QAction* action = new QAction(qtMenuText(item.text), menu);
    markItem(action, item);
    // Copied so that the lambda holds a plain value and not a reference into the template.
    unsigned long id = item.id;
    QObject::connect(action, &QAction::triggered, action, [frame, id] { sendToFrame(frame, id); });
    menu->addAction(action);
}

void addItems(QWidget* menu, const std::vector<IMenuItemTemplate>& items, IWindowHandle frame)
{
    for (const IMenuItemTemplate& item : items) addItem(menu, item, frame);
}

// Searches depth first, a submenu's own action before its items; with duplicate ids the first one
// met wins.
QAction* findIn(const QList<QAction*>& actions, unsigned long id)
{
    for (QAction* action : actions) {
        QVariant value = action->property(itemIdProperty);
        // Without isValid() an action that has no id property would convert to 0 and match id 0.
        if (value.isValid() && value.toULongLong() == id) return action;
        if (QMenu* submenu = action->menu())
            if (QAction* found = findIn(submenu->actions(), id)) return found;
    }
    return nullptr;
}

}  // namespace

// The ampersand is doubled and the tilde replaced in one pass, so a new mnemonic mark is never
// doubled: "R&D ~Log" becomes "R&&D &Log".
QString qtMenuText(const std::string& text)
{
    QString result;
    for (QChar c : QString::fromLocal8Bit(text.c_str())) {
        if (c == QLatin1Char('&'))
            result += QLatin1String("&&");
        else if (c == QLatin1Char('~'))
            result += QLatin1Char('&');
        else
            result += c;
    }
    return result;
}

void yieldMnemonicsToAccelerators(QWidget* frameWidget, QMenuBar* menuBar)
{
    // Either part may still be missing, so menu bar and accelerators can arrive in any order.
    if (frameWidget == nullptr || menuBar == nullptr) return;
    QList<QKeySequence> accelerators;
    // Only shortcuts parented directly to the frame widget count as its accelerators.
    for (QShortcut* shortcut : frameWidget->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
        accelerators.append(shortcut->key());
    // Only the bar's top-level items are checked; the texts inside the submenus stay as they are.
    // With an Alt+F accelerator, "&File" becomes "File", while itemTextProperty keeps the
    // resource's text.
    for (QAction* action : menuBar->actions()) {
        QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
        if (mnemonic.isEmpty() || !accelerators.contains(mnemonic)) continue;
        QString text = action->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('&')) continue;
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                ++i;  // "&&" is an ampersand shown, not a mnemonic
            else
                text.remove(i--, 1);
        }
        action->setText(text);
    }
}

QMenuBar* buildMenuBar(const IMenuTemplate& menu, IFrameWindow& frame)
{
    QMenuBar* bar = new QMenuBar();
    // Keeps the bar inside the frame's widget, where the platform might otherwise move it to a
    // global menu bar.
    bar->setNativeMenuBar(false);
    // The items take the frame's handle, so the frame must already have one. The bar has no parent
    // yet; the callers pass it to attachMenuBar().
    addItems(bar, menu.items, frame.handle());
    return bar;
}

QAction* findMenuItem(QMenuBar* menuBar, unsigned long id)
{
    return menuBar ? findIn(menuBar->actions(), id) : nullptr;
}

}  // namespace kobel::ui
