// The main window through the modal driver: start-up and reopen, New, Open, Quit, the
// Help boxes, the refusals without a checkbook, and the menus and accelerators.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTableView>
#include <QTest>

#include "checkbook_window.h"
#include "commands.h"
#include "profile/profile.h"
#include "resources.h"
#include "rnqent.h"
#include "support.h"
#include "window_fixture.h"

namespace {

using namespace cbtest;
using checkbook::itemsDisabledAtStart;

// The record of the row that holds the register's cursor, when that row is also
// selected and shown whole in the view; 0 otherwise.
int32_t shownCursorRecord(ICnrCtl& container)
{
    // The cursor is checked at two levels: the container must report the row as cursored and
    // selected, and the table view's current cell must lie entirely inside the viewport. A partly
    // scrolled-out cell therefore counts as not shown. Zero can stand for failure because the
    // first record of a checkbook has number 1.
    auto* row = dynamic_cast<TransactionObject*>(container.cursoredObject());
    auto* view = qobject_cast<QTableView*>(container.widget());
    if (row == nullptr || view == nullptr || !container.isSelected(row)) return 0;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return 0;
    if (!view->viewport()->rect().contains(view->visualRect(current))) return 0;
    return int32_t(row->recordNumber);
}

// Types into the transaction dialog's entries and presses OK.
std::function<void(IFrameWindow&)> fillAndOk(
    std::vector<std::pair<unsigned long, std::string>> texts)
{
    // The texts are captured by copy, since the script runs later, when the caller's list is gone.
    return [texts](IFrameWindow& dialog) {
        for (const auto& [id, text] : texts)
            dynamic_cast<IEntryField*>(IWindow::windowWithId(id, &dialog))->setText(text);
        // The dialog's first label has id 1 as well, so this relies on the lookup finding the
        // button, which is made before the labels.
        dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &dialog))->click();
    };
}

// Records every command the window's handler is given, and passes each on.
class CommandLog : public ICommandHandler {
public:
    std::vector<unsigned long> ids;

protected:
    Boolean command(ICommandEvent& event) override
    {
        ids.push_back(event.commandId());
        // False leaves the command unhandled, so the window's own handler still acts on it. The
        // test that uses this log needs that, as it also expects the refusal box.
        return false;
    }
};

TEST_F(Window, FirstStartHasNoCheckbook)
{
    CheckbookWindow& w = start();
    EXPECT_EQ(w.titleText(), IString("Kobel/2"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(disabledItems(), sorted(itemsDisabledAtStart()));
    // Checked beside the list itself, so that a change in itemsDisabledAtStart cannot alter the
    // number of disabled items unnoticed.
    EXPECT_EQ(disabledItems().size(), 20u);
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    EXPECT_EQ(w.client(), &w.registerContainer());
    EXPECT_EQ(w.registerContainer().columnCount(), 8u);
    // Destroys the window, after which the reference w must not be used. The profile is read
    // afterwards, to see what a finished run leaves behind.
    window.reset();
    EXPECT_EQ(remembered(), std::string(NO_CHECKBOOK));
}

TEST_F(Window, ReopensTheLastCheckbookBeforeItShows)
{
    const std::string path = dir.File("HOME.KBK");
    ASSERT_TRUE(makeCheckbook(path, 100));
    // Has to happen before start, which takes the checkbook to reopen from the profile.
    rememberInProfile(path);
    CheckbookWindow& w = start();
    EXPECT_EQ(w.titleText(), IString("Kobel/2 - " + path));
    EXPECT_EQ(currentCheckbook, path);
    EXPECT_TRUE(disabledItems().empty());
    // The only row is the one for the opening balance: column 2 holds its payee text and column 7
    // shows the 100 given to makeCheckbook.
    EXPECT_EQ(column(2), std::vector<std::string>{"!!Opening Balance"});
    EXPECT_EQ(column(7), std::vector<std::string>{"100.00"});
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    window.reset();
    EXPECT_EQ(remembered(), path);
}

// Notes, at the moment a box is answered, whether the window owning it is visible. Looking after
// start would be too late, because the window is shown by then. An owner handle that finds no
// window counts as not visible.
class OwnerVisibility : public ScriptedUser {
public:
    std::vector<bool> visible;
    IMessageBox::Response answerMessageBox(const IMessageBoxRecord& box) override
    {
        IWindow* owner = IWindow::windowWithHandle(box.owner);
        visible.push_back(owner != nullptr && owner->isVisible());
        return ScriptedUser::answerMessageBox(box);
    }
};

TEST_F(Window, ReopenFailuresShowTheirBoxesBeforeTheWindow)
{
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> prepare;
    } cases[] = {
        {"missing descriptor", [](const TempDir& d) { return d.File("GONE.KBK"); }},
        {"wrong version",
         [](const TempDir& d) {
             makeCheckbook(d.File("OLD.KBK"), 1);
             // The length 8 is passed explicitly because the bytes begin with zeros; a string
             // built from the literal alone would be empty.
             writeDescriptorBytes(d.File("OLD.KBK"), "version",
                                  std::string("\0\0\0\0\0\0\0\x40", 8));
             return d.File("OLD.KBK");
         }},
    };
    // Both failures give the same two boxes in the same order, so a missing descriptor is also
    // reported as a wrong version first. The window then opens as on a first start, with 20 items
    // disabled.
    for (const Case& c : cases) {
        OwnerVisibility watcher;
        // Makes the watcher answer the boxes for this case in place of the fixture's user. The
        // list of boxes is cleared as well, as it would otherwise still hold those of the previous
        // case.
        IModalDriverScope scope(watcher);
        IModalSeam::clearMessageBoxes();
        rememberInProfile(c.prepare(dir));
        CheckbookWindow& w = start();
        EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Incorrect version of data file",
                                                        "Unable to open checkbook"}))
            << c.name;
        EXPECT_EQ(watcher.visible, (std::vector<bool>{false, false})) << c.name;
        EXPECT_EQ(IModalSeam::messageBoxes().back().title, "Kobel/2");
        EXPECT_EQ(IModalSeam::messageBoxes().back().style, MB_OK | MB_ERROR);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(disabledItems().size(), 20u) << c.name;
        EXPECT_EQ(w.registerContainer().objectCount(), 0u);
        EXPECT_FALSE(w.book().isOpen());
        // The failed name is not kept: the profile ends up with NO_CHECKBOOK, so the next start
        // does not try the same file again.
        window.reset();
        EXPECT_EQ(remembered(), std::string(NO_CHECKBOOK)) << c.name;
    }
}

TEST_F(Window, NewTakesTheOpeningBalanceFromTheDialogText)
{
    // The text is read up to the first character that does not fit, so "1,234.56" becomes 1.00,
    // and an empty text becomes 0.00. A negative balance leaves the deposit column empty; its
    // amount appears without a sign in column 5, which is checked after the loop.
    struct Case {
        const char* typed;
        const char* deposit;
    } cases[] = {{"100", "100.00"}, {"", "0.00"}, {"1,234.56", "1.00"}, {"-25", ""}};
    CheckbookWindow& w = start();
    // Names whose derived index names differ (BOOK1 and BOOK2 would share them).
    const char* names[] = {"AA", "BB", "CC", "DD"};
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = names[n++];
        newCheckbook(dir.File(name), c.typed);
        // The name is passed without an extension, and the open checkbook carries .KBK.
        const std::string path = dir.File(name + ".KBK");
        EXPECT_EQ(w.titleText(), IString("Kobel/2 - " + path)) << c.typed;
        EXPECT_EQ(currentCheckbook, path);
        EXPECT_EQ(column(4), std::vector<std::string>{c.deposit}) << c.typed;
        EXPECT_TRUE(disabledItems().empty());
    }
    // Belongs to the last case, "-25", whose checkbook is still the open one.
    EXPECT_EQ(column(5), std::vector<std::string>{"25.00"});
    ASSERT_FALSE(user.fileDialogs.empty());
    EXPECT_EQ(user.fileDialogs[0].title, "New Checkbook");
    EXPECT_EQ(user.fileDialogs[0].fileName, "*.KBK");
    EXPECT_TRUE(user.fileDialogs[0].saveAs);
    EXPECT_EQ(user.modalTitles, std::vector<std::string>(4, "Enter Balance"));
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
}

TEST_F(Window, NewTakesTheTextAlsoWhenTheDialogIsClosedWithoutOk)
{
    CheckbookWindow& w = start();
    user.files.push_back(dir.File("HOME.KBK"));
    // Sets the balance text and presses nothing. The balance is still taken, so closing this
    // dialog does not cancel New once a file has been chosen.
    user.windows.push_back([](IFrameWindow& dialog) {
        dynamic_cast<IEntryField*>(IWindow::windowWithId(511, &dialog))->setText("42");
    });
    command(checkbook::cmdNew);
    EXPECT_EQ(column(4), std::vector<std::string>{"42.00"});
    EXPECT_EQ(w.titleText(), IString("Kobel/2 - " + dir.File("HOME.KBK")));
}

TEST_F(Window, RefusedNewLeavesNoCheckbookOpen)
{
    CheckbookWindow& w = start();
    newCheckbook(dir.File("HOME.KBK"), "10");
    // The temporary stream is closed at the end of the statement, so the table is on disk before
    // New runs. Its presence makes the creation fail, and the last check proves that its content
    // was not overwritten.
    std::ofstream(dir.File("WORK.DBF")) << "someone's table";
    newCheckbook(dir.File("WORK.KBK"), "20");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to create checkbook"});
    // The checkbook that was open before is not restored: New has given it up by the time the
    // creation fails.
    EXPECT_EQ(currentCheckbook, NO_CHECKBOOK);
    EXPECT_FALSE(w.book().isOpen());
    EXPECT_EQ(w.registerContainer().objectCount(), 0u);
    // The title of the previous checkbook stays, as do the enabled items.
    EXPECT_EQ(w.titleText(), IString("Kobel/2 - " + dir.File("HOME.KBK")));
    EXPECT_EQ(readFile(dir.File("WORK.DBF")), "someone's table");
}

TEST_F(Window, CancelledNewOrOpenChangesNothing)
{
    CheckbookWindow& w = start();
    newCheckbook(dir.File("HOME.KBK"), "10");
    // Drops any leftover script, and no file is queued either, so both file dialogs come back
    // without a choice. The open checkbook and its one row must survive that.
    user.windows.clear();
    for (unsigned long id : {checkbook::cmdNew, checkbook::cmdOpen}) command(id);
    EXPECT_EQ(currentCheckbook, dir.File("HOME.KBK"));
    EXPECT_TRUE(w.book().isOpen());
    EXPECT_EQ(w.registerContainer().objectCount(), 1u);
    EXPECT_EQ(user.fileDialogs.back().title, "Open Checkbook");
    EXPECT_FALSE(user.fileDialogs.back().saveAs);
}

TEST_F(Window, OpenLoadsTheChosenCheckbook)
{
    ASSERT_TRUE(makeCheckbook(dir.File("AA.KBK"), 1));
    ASSERT_TRUE(makeCheckbook(dir.File("BB.KBK"), 2));
    CheckbookWindow& w = start();
    // The second round opens BB while AA is loaded. One row afterwards shows that the old rows
    // were replaced and not added to, and the 2.00 below shows that the row is BB's.
    for (const char* name : {"AA.KBK", "BB.KBK"}) {
        user.files.push_back(dir.File(name));
        command(checkbook::cmdOpen);
        EXPECT_EQ(w.titleText(), IString("Kobel/2 - " + dir.File(name)));
        EXPECT_EQ(w.registerContainer().objectCount(), 1u);
    }
    EXPECT_EQ(column(4), std::vector<std::string>{"2.00"});
}

TEST_F(Window, FailedOpenLeavesNoCheckbookAndCommandsRefuse)
{
    CheckbookWindow& w = start();
    newCheckbook(dir.File("HOME.KBK"), "10");
    ASSERT_TRUE(makeCheckbook(dir.File("OLD.KBK"), 1));
    // Only the version in the descriptor is changed, so this open fails on the version check and
    // not on a missing file.
    writeDescriptorBytes(dir.File("OLD.KBK"), "version", std::string("\0\0\0\0\0\0\0\x40", 8));
    user.files.push_back(dir.File("OLD.KBK"));
    command(checkbook::cmdOpen);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Incorrect version of data file",
                                                    "Unable to open checkbook"}));
    EXPECT_EQ(currentCheckbook, NO_CHECKBOOK);
    EXPECT_FALSE(w.book().isOpen());
    EXPECT_EQ(w.registerContainer().objectCount(), 0u);
    EXPECT_TRUE(disabledItems().empty());  // enabled items stay enabled

    // Ctrl+X, as the user presses it, is refused without a transaction dialog.
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    IModalSeam::clearMessageBoxes();
    QTest::keyClick(w.widget(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to open checkbook"});
    EXPECT_EQ(user.modalTitles.size(), 1u);  // the balance dialog of the first New only

    // Every command that needs a checkbook refuses before any dialog or file.
    for (unsigned long id :
         {checkbook::cmdAddCheck, checkbook::cmdAddDeposit, checkbook::cmdAddWithdraw,
          checkbook::cmdVoid, checkbook::cmdEdit, checkbook::cmdRemove, checkbook::cmdSortPayee,
          checkbook::cmdSortDate, checkbook::cmdSortNumber, checkbook::cmdReconcile,
          checkbook::cmdExportDbf, checkbook::cmdExportWk1, checkbook::cmdExportText,
          checkbook::cmdCloneAll, checkbook::cmdCloneUncleared}) {
        IModalSeam::clearMessageBoxes();
        // Taken before each command, because the count already includes the dialogs of the earlier
        // New and Open. An unchanged count shows that the exports and clones are refused before
        // they ask for a file name.
        const std::size_t dialogs = user.fileDialogs.size();
        command(id);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to open checkbook"}) << id;
        EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Kobel/2");
        EXPECT_EQ(IModalSeam::messageBoxes()[0].style, MB_OK | MB_ERROR);
        EXPECT_EQ(user.fileDialogs.size(), dialogs) << id;
    }
    EXPECT_FALSE(fileExists(dir.File(NO_CHECKBOOK)));
    // The complete listing shows that no refused command left a file behind. Index names replace
    // the last letter of the checkbook's name with a digit, so HOME has HOM1 to HOM3 and OLD has
    // OL1 to OL3.
    EXPECT_EQ(directoryEntries(dir.path()),
              (std::vector<std::string>{"HOM1.NDX", "HOM2.NDX", "HOM3.NDX", "HOME.DBF", "HOME.KBK",
                                        "OL1.NDX", "OL2.NDX", "OL3.NDX", "OLD.DBF", "OLD.KBK",
                                        "config"}));
}

TEST_F(Window, CtrlXWithNoCheckbookIsRefusedAndAltDIsNotTranslated)
{
    CheckbookWindow& w = start();
    CommandLog log;
    // Attached after start, so the log holds only commands caused by the keys below.
    log.handleEventsFor(&w);
    w.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.widget()));
    // The register has the focus, so the arrow keys move in it without a click.
    EXPECT_TRUE(w.registerContainer().hasFocus());
    QTest::keyClick(w.widget(), Qt::Key_D, Qt::AltModifier);      // Deposit: disabled
    QTest::keyClick(w.widget(), Qt::Key_C, Qt::ControlModifier);  // All Transactions: disabled
    // A disabled item's accelerator produces no command at all. That differs from Ctrl+X, which
    // does arrive as a command and is then refused with a box.
    EXPECT_TRUE(log.ids.empty());
    QTest::keyClick(w.widget(), Qt::Key_X, Qt::ControlModifier);  // Check: never disabled
    EXPECT_EQ(log.ids, std::vector<unsigned long>{checkbook::cmdAddCheck});
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to open checkbook"});
    EXPECT_TRUE(user.modalTitles.empty());
    // The log is a local and is destroyed before the fixture's window, so it must be detached here
    // or the window would keep a handler that no longer exists.
    log.stopHandlingEventsFor(&w);
}

TEST_F(Window, QuitClosesTheCheckbookAndRemembersIt)
{
    CheckbookWindow& w = start();
    newCheckbook(dir.File("HOME.KBK"), "10");
    command(checkbook::cmdQuit);
    // The checkbook is closed within the command itself, whereas the window's closing is checked
    // after the pending messages have been processed. The name in currentCheckbook outlives both,
    // which is what lets the profile remember it.
    EXPECT_FALSE(w.book().isOpen());
    ICurrentApplication::current().processMessages();
    EXPECT_TRUE(w.isClosed());
    EXPECT_EQ(currentCheckbook, dir.File("HOME.KBK"));
    window.reset();
    EXPECT_EQ(remembered(), dir.File("HOME.KBK"));
}

TEST_F(Window, UnusableConfigurationDoesNotStopTheProgram)
{
    // The configuration "directory" is a file: the profile can be neither read nor written.
    std::ofstream(dir.File("blocked")) << "x";
    // A path below a regular file cannot be opened, nor can its directory be created. It is set
    // before start so that both the reading and the later writing of the profile meet it.
    programProfilePath = dir.File("blocked/KOBEL.INI");
    CheckbookWindow& w = start();
    EXPECT_EQ(w.titleText(), IString("Kobel/2"));
    EXPECT_NO_THROW(window.reset());
}

TEST_F(Window, HelpBoxesCarryTheWindowTitle)
{
    CheckbookWindow& w = start();
    newCheckbook(dir.File("HOME.KBK"), "10");
    // Leaves the two Help boxes as the only ones recorded, so that they can be checked by index.
    IModalSeam::clearMessageBoxes();
    command(checkbook::cmdProductInformation);
    command(checkbook::cmdTechnicalSupport);
    char info[RNQ_TEXT_BUFFER_SIZE];
    char support[RNQ_TEXT_BUFFER_SIZE];
    // The expected texts come from the same functions the program has for them, so the test pins
    // the arguments and the box and not the wording.
    prodInfo("Kobel/2", 1.0f, "2003", "12/28/2026", info);
    techSupport(support);
    ASSERT_EQ(IModalSeam::messageBoxes().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const IMessageBoxRecord& box = IModalSeam::messageBoxes()[i];
        // This title includes the checkbook's path, unlike the error boxes, which are titled plain
        // "Kobel/2".
        EXPECT_EQ(box.title, w.titleText().str());
        EXPECT_EQ(box.text, i == 0 ? info : support);
        EXPECT_EQ(box.style, MB_OK | MB_INFORMATION | MB_MOVEABLE);
        EXPECT_EQ(box.owner, w.handle());
    }
}

TEST_F(Window, FailedReloadSaysSoAndLeavesNoCheckbook)
{
    CheckbookWindow& w = start();
    newCheckbook(dir.File("HOME.KBK"), "10");
    // A reload that succeeds comes first: it keeps one row, so reloading does not double the
    // register, and it shows no box.
    ASSERT_TRUE(w.reload());
    EXPECT_EQ(w.registerContainer().objectCount(), 1u);
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    // Takes away the table while the descriptor stays, so the next reload fails for the table and
    // without the version box.
    std::filesystem::remove(dir.File("HOME.DBF"));
    EXPECT_FALSE(w.reload());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to open checkbook"});
    EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Kobel/2");
    // A failed reload resets the title, whereas a refused New leaves the previous checkbook's
    // title in place.
    EXPECT_EQ(w.titleText(), IString("Kobel/2"));
    EXPECT_EQ(currentCheckbook, NO_CHECKBOOK);
    EXPECT_FALSE(w.book().isOpen());
    EXPECT_EQ(w.registerContainer().objectCount(), 0u);
    // The pointer must be the arrow again on the failure path as well, not just after a successful
    // load.
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

// ---- the resources, entry by entry ---------------------------------------------------

struct MenuEntry {
    unsigned long id;
    const char* text;  // null: separator
    bool submenu;
    unsigned long within;  // 0: the menu bar
};

// Listed depth first, with each submenu followed directly by its contents, because the test
// compares by position with what flatten yields. Clone (203), for instance, is followed by 204 and
// 205 before the File menu goes on with the separator 700.
const MenuEntry kMenu[] = {
    {100, "~File", true, 0},
    {101, "~New\tCtrl+N", false, 100},
    {102, "~Open\tCtrl+O", false, 100},
    {103, "~Export", true, 100},
    {200, "~dBASE III (.dbf)", false, 103},
    {201, "~Lotus 1-2-3 (.wk1)", false, 103},
    {202, "~Comma deliminated (.txt)", false, 103},
    {203, "~Clone", true, 103},
    {204, "~All Transactions\tCtrl+C", false, 203},
    {205, "~Uncleared Transactions\tAlt+C", false, 203},
    {700, nullptr, false, 100},
    {106, "~Quit\tF3", false, 100},
    {300, "~Sort", true, 0},
    {301, "~Payee\tAlt+P", false, 300},
    {302, "~Date\tAlt+T", false, 300},
    {303, "~Number\tAlt+N", false, 300},
    {400, "~Transactions", true, 0},
    {401, "~Add", true, 400},
    {404, "~Check\tCtrl+X", false, 401},
    {403, "~Deposit\tAlt+D", false, 401},
    {402, "~Withdraw\tCtrl+W", false, 401},
    {405, "~Void\tCtrl+V", false, 400},
    {406, "~Edit\tCtrl+E", false, 400},
    {407, "~Remove\tCtrl+R", false, 400},
    {500, "T~ools", true, 0},
    {501, "~Reconcile\tAlt-R", false, 500},
    {600, "~Help", true, 0},
    {601, "~Product Information", false, 600},
    {602, "~Technical Support", false, 600},
};

// Emits an item before its children and passes the item's id down as their parent, which gives the
// order of kMenu. The pointers refer into the given template, so it must outlive the result.
void flatten(const std::vector<IMenuItemTemplate>& items, unsigned long within,
             std::vector<std::pair<const IMenuItemTemplate*, unsigned long>>& out)
{
    for (const IMenuItemTemplate& item : items) {
        out.emplace_back(&item, within);
        flatten(item.items, item.id, out);
    }
}

// After every load one row holds the cursor, selected and scrolled into view: the row
// just added or changed where there is one, else the first row.
TEST_F(Window, EveryLoadLeavesTheCursorOnARowInView)
{
    start();
    newCheckbook(dir.File("HOME.KBK"), "100");
    ICnrCtl& rows = window->registerContainer();
    EXPECT_EQ(shownCursorRecord(rows), 1);
    {
        // Adds 60 checks through a second access to the files, behind the window's back. The block
        // ends this access before the window loads again, and the sort below brings the rows in:
        // 60 plus the opening balance is 61.
        OpenedBook book(dir.File("HOME.KBK"));
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(book.holder().addTransaction(
                          transaction(kModeCheck, "Payee " + std::to_string(100 + i), 1, 100 + i),
                          book.table()),
                      1);
    }
    // Maps a position in the register to its record number. The two differ once the rows are
    // sorted, so a row is followed by its record and not by its position.
    const auto recordAt = [&](unsigned long r) {
        return int32_t(dynamic_cast<TransactionObject*>(rows.objectAt(r))->recordNumber);
    };
    EXPECT_FALSE(command(checkbook::cmdSortNumber));
    ASSERT_EQ(rows.objectCount(), 61u);
    EXPECT_EQ(shownCursorRecord(rows), recordAt(0));
    // Added: check 9999 is the last row in number order, far below the first screen.
    user.windows.push_back(fillAndOk({{502, "9999"}, {504, "Last"}, {505, "3"}}));
    command(checkbook::cmdAddCheck);
    ASSERT_EQ(rows.objectCount(), 62u);
    EXPECT_EQ(rows.cellText(61, 2), IString("Last"));
    EXPECT_EQ(shownCursorRecord(rows), 62);
    // Edited: the row keeps the cursor wherever its new number puts it.
    rows.setCursor(rows.objectAt(40));
    // Read before the command, because the edit loads the register again and position 40 may then
    // hold another record.
    const int32_t edited = recordAt(40);
    user.windows.push_back(fillAndOk({{504, "Edited"}}));
    command(checkbook::cmdEdit);
    EXPECT_EQ(shownCursorRecord(rows), edited);
    // Voided: the row stays under the cursor.
    rows.setCursor(rows.objectAt(50));
    const int32_t voided = recordAt(50);
    user.answers.push_back(IMessageBox::yes);
    command(checkbook::cmdVoid);
    EXPECT_EQ(shownCursorRecord(rows), voided);
    // Removed, sorted, started again: the first row.
    rows.setCursor(rows.objectAt(55));
    // Answers the confirmation, which is queued before the command asks for it. The count falls
    // from 62 to 61, and with the row gone the cursor returns to the first one.
    user.answers.push_back(IMessageBox::yes);
    command(checkbook::cmdRemove);
    EXPECT_EQ(rows.objectCount(), 61u);
    EXPECT_EQ(shownCursorRecord(rows), recordAt(0));
    rows.setCursor(rows.objectAt(30));
    command(checkbook::cmdSortPayee);
    EXPECT_EQ(shownCursorRecord(rows), recordAt(0));
    window.reset();
    start();
    // Reached through window again, because the reference rows belonged to the window that was
    // just destroyed.
    EXPECT_EQ(shownCursorRecord(window->registerContainer()),
              int32_t(dynamic_cast<TransactionObject*>(window->registerContainer().objectAt(0))
                          ->recordNumber));
}

TEST(Resources, MenuMatchesItsTableEntryByEntry)
{
    // Kept in a local because the flattened list holds pointers into it.
    const IMenuTemplate menu = checkbook::mainMenu();
    EXPECT_EQ(menu.codePage, 437u);
    std::vector<std::pair<const IMenuItemTemplate*, unsigned long>> items;
    flatten(menu.items, 0, items);
    ASSERT_EQ(items.size(), std::size(kMenu));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const IMenuItemTemplate& item = *items[i].first;
        const MenuEntry& want = kMenu[i];
        EXPECT_EQ(item.id, want.id) << i;
        EXPECT_EQ(items[i].second, want.within) << want.id;
        EXPECT_EQ(item.attribute, 0u) << want.id;
        // A separator has no text, so it is checked by style alone; going on would compare its
        // text with a null pointer.
        if (want.text == nullptr) {
            EXPECT_EQ(item.style, MIS_SEPARATOR) << want.id;
            continue;
        }
        EXPECT_EQ(item.text, want.text) << want.id;
        EXPECT_EQ(item.style, want.submenu ? (MIS_TEXT | MIS_SUBMENU) : MIS_TEXT) << want.id;
    }
}

TEST(Resources, AcceleratorsMatchTheirTableEntryByEntry)
{
    // The modifiers share the bit 0x0001 and differ in 0x0010 and 0x0020, so entries with the same
    // letter stay distinct: Ctrl+C is command 204 and Alt+C is 205.
    constexpr unsigned long ctrl = 0x0011, alt = 0x0021;
    // Each letter appears in lower and upper case, so a shortcut works whichever one the keyboard
    // delivers. That makes 14 shortcuts times 2, or 28 entries, and the single entry for Quit
    // (106) brings the total to 29.
    const IAcceleratorEntry want[] = {
        {alt, 'c', 205},  {alt, 'C', 205},  {ctrl, 'c', 204}, {ctrl, 'C', 204},   {alt, 'd', 403},
        {alt, 'D', 403},  {ctrl, 'e', 406}, {ctrl, 'E', 406}, {ctrl, 'n', 101},   {ctrl, 'N', 101},
        {alt, 'n', 303},  {alt, 'N', 303},  {ctrl, 'o', 102}, {ctrl, 'O', 102},   {alt, 'p', 301},
        {alt, 'P', 301},  {ctrl, 'r', 407}, {ctrl, 'R', 407}, {alt, 'r', 501},    {alt, 'R', 501},
        {alt, 't', 302},  {alt, 'T', 302},  {ctrl, 'v', 405}, {ctrl, 'V', 405},   {ctrl, 'w', 402},
        {ctrl, 'W', 402}, {ctrl, 'x', 404}, {ctrl, 'X', 404}, {0x0002, 0x22, 106}};
    const IAcceleratorTable table = checkbook::mainAccelerators();
    EXPECT_EQ(table.codePage, 437u);
    // Guards the loop, which indexes the table by the length of the expected list.
    ASSERT_EQ(table.entries.size(), 29u);
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(table.entries[i].flags, want[i].flags) << i;
        EXPECT_EQ(table.entries[i].key, want[i].key) << i;
        EXPECT_EQ(table.entries[i].command, want[i].command) << i;
    }
}

TEST(Resources, EveryMenuCommandHasItsHandler)
{
    for (const MenuEntry& entry : kMenu) {
        // Checks both directions: an item that can be chosen must have a handler, while submenus
        // and the separator must have none. Adding a menu item without its handler therefore fails
        // here.
        const bool command = entry.text != nullptr && !entry.submenu;
        EXPECT_EQ(checkbook::commandFor(entry.id) != nullptr, command) << entry.id;
    }
    // An id that is not in the menu gives null, so callers can tell an unknown command apart.
    EXPECT_EQ(checkbook::commandFor(4711), nullptr);
}

}  // namespace
