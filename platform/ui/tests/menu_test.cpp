// Menus and accelerators from the program's resources, items enabled and disabled by id.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QWidget>

#include "ui/ui.h"

namespace {

// The menu, the accelerator table and the title string are all registered under this one id. A
// frame built from it with resourceStyle() picks up both the menu and the keys.
constexpr unsigned long kFrameId = 5000;

// A leaf of the menu tree: no MIS_SUBMENU and no children. In the text a tilde precedes the
// mnemonic letter, and the part after the tab is the key shown beside the item.
IMenuItemTemplate item(unsigned long id, const char* text)
{
    return {id, text, MIS_TEXT, 0, {}};
}

// The children are taken by value and moved in, so nested calls can build a whole tree in one
// expression, innermost items first.
IMenuItemTemplate submenu(unsigned long id, const char* text, std::vector<IMenuItemTemplate> items)
{
    return {id, text, MIS_TEXT | MIS_SUBMENU, 0, std::move(items)};
}

// Called at the start of each test that uses kFrameId, so none depends on another having run
// before it. The same id is therefore registered repeatedly within one process.
void registerResources()
{
    IMenuTemplate menu;
    // The ids lie at different depths: 101 is inside 100, while 200 is inside 103, which is itself
    // inside 100. Tests that address items by id rely on this.
    menu.items = {
        submenu(
            100, "~File",
            {item(101, "~New\tCtrl+N"), submenu(103, "~Export", {item(200, "~dBASE III (.dbf)")}),
             IMenuItemTemplate{700, "", MIS_SEPARATOR, 0, {}}, item(106, "~Quit\tF3")}),
        submenu(600, "~Help", {item(601, "~Product Information")}),
    };
    IResources::addMenu(kFrameId, menu);
    IAcceleratorTable table;
    // Letters are entered once in each case, because the two cases stand for different keys. F3 is
    // no character and so goes in as a virtual key.
    table.entries = {{AF_CHAR | AF_CONTROL, 'n', 101},
                     {AF_CHAR | AF_CONTROL, 'N', 101},
                     {AF_CHAR | AF_ALT, 'p', 601},
                     {AF_CHAR | AF_ALT, 'P', 601},
                     {AF_VIRTUALKEY, VK_F3, 106}};
    IResources::addAcceleratorTable(kFrameId, table);
    IResources::addString(kFrameId, "Menu Test");
}

// Keeps the full history of ids with their sources at the same index, and claims each command so
// that it goes no further.
class Commands : public ICommandHandler {
public:
    std::vector<unsigned long> ids;
    std::vector<unsigned short> sources;

protected:
    Boolean command(ICommandEvent& event) override
    {
        ids.push_back(event.commandId());
        sources.push_back(event.source());
        return true;
    }
};

IFrameWindow::Style resourceStyle()
{
    // These two flags ask the frame to load the menu and the accelerator table registered under
    // its resource id.
    return IFrameWindow::defaultStyle() | IFrameWindow::menuBar | IFrameWindow::accelerator;
}

QMenuBar* menuBarOf(IFrameWindow& frame)
{
    // Searches the widget's children at any depth and gives null if there is no menu bar; tests
    // use that null to see that a menu has gone.
    return frame.widget()->findChild<QMenuBar*>();
}

TEST(MenuBar, FrameFromResourceShowsTheMenu)
{
    registerResources();
    IFrameWindow frame(IResourceId(kFrameId), nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       resourceStyle());
    QMenuBar* bar = menuBarOf(frame);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 2);
    // The tilde turns into Qt's ampersand, while the tab and the key text behind it stay part of
    // the item's text.
    EXPECT_EQ(bar->actions()[0]->text(), QString("&File"));
    QAction* newItem = bar->actions()[0]->menu()->actions()[0];
    EXPECT_EQ(newItem->text(), QString("&New\tCtrl+N"));
    // The shortcut text is only shown; the accelerator table alone makes keys work,
    // so no key is claimed twice.
    EXPECT_TRUE(newItem->shortcut().isEmpty());
    // Wraps the menu the frame already has. Unless auto-destroy is switched off, the wrapper's
    // destructor takes that menu away from the frame.
    IMenuBar menu(&frame);
    menu.setAutoDestroyWindow(false);
    EXPECT_EQ(menu.itemText(101), IString("~New\tCtrl+N"));
    EXPECT_EQ(menu.itemText(200), IString("~dBASE III (.dbf)"));
    // A separator carries an id as well and is found by it like an item.
    EXPECT_TRUE(menu.containsItem(700));
    EXPECT_FALSE(menu.containsItem(999));
}

TEST(MenuBar, ItemsAreDisabledAndEnabledByIdAtAnyDepth)
{
    registerResources();
    IFrameWindow frame(IResourceId(kFrameId), nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       resourceStyle());
    {
        IMenuBar menu(IResourceId(kFrameId), &frame);
        menu.setAutoDestroyWindow(false);
        // Item 200 sits inside 103, and both are looked up by id alone, with no path. The calls
        // return the menu, so they can be chained.
        menu.disableItem(200).disableItem(103);
        EXPECT_FALSE(menu.isItemEnabled(200));
        EXPECT_FALSE(menu.isItemEnabled(103));
        EXPECT_TRUE(menu.isItemEnabled(101));
        // An unknown id is reported by an exception, not silently ignored.
        EXPECT_THROW(menu.disableItem(4711), IInvalidParameter);
    }
    // The wrapper has gone; the menu stays with its state.
    IMenuBar again(&frame);
    again.setAutoDestroyWindow(false);
    EXPECT_FALSE(again.isItemEnabled(200));
    // A wrapper from the resource gives the frame a fresh copy: everything enabled.
    IMenuBar fresh(IResourceId(kFrameId), &frame);
    fresh.setAutoDestroyWindow(false);
    EXPECT_TRUE(fresh.isItemEnabled(200));
    EXPECT_TRUE(fresh.isItemEnabled(103));
}

TEST(MenuBar, ReleasingAnAutoDestroyingWrapperRemovesTheMenu)
{
    registerResources();
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Plain");
    // A plain frame has no menu to wrap, so this constructor throws. The braces are needed: as a
    // statement, IMenuBar(&frame) would declare a reference named frame instead of making an
    // object.
    EXPECT_THROW(IMenuBar{&frame}, IInvalidParameter);
    {
        // Built from a resource, the wrapper gives the frame a menu it did not have. Auto-destroy
        // is left on, so the end of this block removes it again.
        IMenuBar menu(IResourceId(kFrameId), &frame);
    }
    // No event loop runs in between, so the menu bar must leave the widget tree at once and not
    // through a deferred deletion.
    EXPECT_EQ(menuBarOf(frame), nullptr);
}

TEST(MenuBar, SelectingAnItemSendsItsCommand)
{
    registerResources();
    IFrameWindow frame(IResourceId(kFrameId), nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       resourceStyle());
    Commands commands;
    commands.handleEventsFor(&frame);
    IMenuBar menu(&frame);
    menu.setAutoDestroyWindow(false);
    // Selecting by id takes the same way as a user's choice, so the command arrives at the frame's
    // handlers with CMDSRC_MENU as its source.
    menu.selectItem(601);
    menu.disableItem(106).selectItem(106);  // a disabled item sends nothing
    EXPECT_EQ(commands.ids, std::vector<unsigned long>({601}));
    EXPECT_EQ(commands.sources, std::vector<unsigned short>({CMDSRC_MENU}));
}

TEST(Accelerators, EachKeyOnceAndEachSendsItsCommand)
{
    registerResources();
    IFrameWindow frame(IResourceId(kFrameId), nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       resourceStyle());
    Commands commands;
    commands.handleEventsFor(&frame);
    QList<QShortcut*> shortcuts = frame.widget()->findChildren<QShortcut*>();
    std::map<QString, QShortcut*> byKey;
    // Keyed by the key's text, so five entries in the map mean that the five rows of the table
    // gave five different keys.
    for (QShortcut* s : shortcuts) byKey[s->key().toString()] = s;
    // The capital of a letter is the key with Shift.
    EXPECT_EQ(byKey.size(), 5u);
    // Operator [] on a map would insert a null pointer for a missing key, so the presence of each
    // one is asserted before it is used.
    ASSERT_TRUE(byKey.count("Ctrl+N"));
    ASSERT_TRUE(byKey.count("Ctrl+Shift+N"));
    ASSERT_TRUE(byKey.count("Alt+P"));
    ASSERT_TRUE(byKey.count("Alt+Shift+P"));
    ASSERT_TRUE(byKey.count("F3"));
    // Emitting the signal directly needs neither focus nor an active window, so the frame is not
    // shown. F3 comes first, hence 106 before 101.
    emit byKey["F3"]->activated();
    emit byKey["Ctrl+N"]->activated();
    EXPECT_EQ(commands.ids, std::vector<unsigned long>({106, 101}));
    EXPECT_EQ(commands.sources[0], CMDSRC_ACCELERATOR);
}

// Alt+T is both the accelerator of Sort > Date and the mnemonic of "~Transactions":
// the accelerator must get the key, as on the original desktop.
TEST(Accelerators, WinOverAMenuBarMnemonicOfTheSameKey)
{
    // An id of its own keeps this menu from replacing the one registered under kFrameId.
    constexpr unsigned long kId = 5001;
    IMenuTemplate menu;
    menu.items = {submenu(400, "~Transactions", {item(405, "~Void\tCtrl+V")}),
                  submenu(600, "~Help", {})};
    IResources::addMenu(kId, menu);
    IAcceleratorTable table;
    // No item in this menu has the id 302; the key sends its command all the same.
    table.entries = {{AF_CHAR | AF_ALT, 't', 302},
                     {AF_CHAR | AF_ALT, 'T', 302},
                     {AF_CHAR | AF_CONTROL, 'v', 405},
                     {AF_CHAR | AF_CONTROL, 'V', 405}};
    IResources::addAcceleratorTable(kId, table);
    IFrameWindow frame(IResourceId(kId), nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       resourceStyle());
    Commands commands;
    commands.handleEventsFor(&frame);
    frame.show();
    frame.widget()->activateWindow();
    // Qt shortcuts fire only in the active window, so the test waits for activation before it
    // presses keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.widget()));
    QTest::keyClick(frame.widget(), Qt::Key_T, Qt::AltModifier);
    // Ctrl with Shift and V matches the row with the capital letter, which sends 405 just as the
    // small one would.
    QTest::keyClick(frame.widget(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    {
        // A new copy made from the resource brings its mnemonics along again. The second Alt+T
        // after this block must still send 302, not open the menu.
        IMenuBar fresh(IResourceId(kId), &frame);
        fresh.setAutoDestroyWindow(false);
    }  // a new copy yields too
    QTest::keyClick(frame.widget(), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(commands.ids, std::vector<unsigned long>({302, 405, 302}));
    IMenuBar wrapper(&frame);
    wrapper.setAutoDestroyWindow(false);
    EXPECT_EQ(wrapper.itemText(400), IString("~Transactions"));  // the resource's text is kept
    EXPECT_EQ(menuBarOf(frame)->actions()[1]->text(), QString("&Help"));  // no clash, mnemonic kept
    frame.hide();
}

// On the original desktop a disabled item's accelerator is not translated; only the
// item's own state counts, so a key works while the item's submenu is disabled.
TEST(Accelerators, OfADisabledItemDoNothing)
{
    // Items 403 and 404 are two levels down, inside 401 inside 400, so their own state can be told
    // apart from that of the menus around them.
    constexpr unsigned long kId = 5002;
    IMenuTemplate menu;
    menu.items = {submenu(
        400, "~Transactions",
        {submenu(401, "~Add", {item(404, "~Check\tCtrl+X"), item(403, "~Deposit\tAlt+D")})})};
    IResources::addMenu(kId, menu);
    IAcceleratorTable table;
    table.entries = {{AF_CHAR | AF_CONTROL, 'x', 404},
                     {AF_CHAR | AF_ALT, 'd', 403},
                     {AF_CHAR | AF_CONTROL, 'q', 999}};  // no menu item: always sent
    IResources::addAcceleratorTable(kId, table);
    IFrameWindow frame(IResourceId(kId), nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       resourceStyle());
    Commands commands;
    commands.handleEventsFor(&frame);
    frame.show();
    frame.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.widget()));
    IMenuBar wrapper(&frame);
    wrapper.setAutoDestroyWindow(false);
    // Item 404 keeps its own state while both menus around it are disabled, so Ctrl+X still sends
    // 404. Item 403 is disabled itself, so Alt+D sends nothing.
    wrapper.disableItem(400).disableItem(401).disableItem(403);
    QTest::keyClick(frame.widget(), Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(frame.widget(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(frame.widget(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(commands.ids, std::vector<unsigned long>({404, 999}));
    // Enabling the item alone brings its key back, although 400 and 401 are still disabled.
    wrapper.enableItem(403);
    QTest::keyClick(frame.widget(), Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(commands.ids, std::vector<unsigned long>({404, 999, 403}));
    frame.hide();
}

TEST(Resources, MissingResourcesThrow)
{
    // Looking up an unregistered id throws instead of giving an empty menu or string, and the
    // frame's constructor lets such an exception through.
    EXPECT_THROW(IResources::menu(4711), IInvalidParameter);
    EXPECT_THROW(IResources::string(4711), IInvalidParameter);
    EXPECT_THROW(
        IFrameWindow(IResourceId(4711), nullptr, nullptr, IRectangle(0, 0, 1, 1), resourceStyle()),
        IInvalidParameter);
}

TEST(Title, ObjectAndViewTextsFromStringsOrResources)
{
    registerResources();
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Start");
    ITitle title(&frame);
    // Without a view text the title is the object text alone; once a view text is set, the two are
    // joined by " - ".
    title.setText("Kobel/2");
    EXPECT_EQ(frame.titleText(), IString("Kobel/2"));
    title.setViewText("HOME.KBK");
    EXPECT_EQ(title.text(), IString("Kobel/2 - HOME.KBK"));
    // A title built from a resource starts anew: HOME.KBK, set as the view text just before, no
    // longer shows.
    ITitle fromResource(&frame, IResourceId(kFrameId));
    EXPECT_EQ(frame.titleText(), IString("Menu Test"));
}

}  // namespace
