// Add, Void, Remove, Edit and Sort through the main window and the modal driver: the
// dialogs they show, the boxes, the descriptor's "check" and "sort", the handled
// results and the reloaded register.
#include <gtest/gtest.h>

#include <functional>

#include "book_orders.h"
#include "reconcile_window.h"
#include "register_view.h"
#include "transaction_dialog.h"
#include "window_fixture.h"

namespace {

using namespace cbtest;
using namespace checkbook;

// Types into the transaction dialog's entries and presses OK (or Cancel).
std::function<void(IFrameWindow&)> fill(std::vector<std::pair<unsigned long, std::string>> texts,
                                        unsigned long button = kTransactionOk,
                                        std::vector<std::string>* shown = nullptr)
{
    // The texts and the button id are copied into the script, but `shown` stays a plain pointer:
    // the caller's vector must outlive the modal run, and a vector used twice has to be cleared in
    // between because the values are appended.
    return [texts, button, shown](IFrameWindow& dialog) {
        // Read before anything is typed, so `shown` holds the dialog's presets. The order fixes
        // the indexes the tests use: 0 number, 1 date, 2 payee, 3 amount, 4 memo, 5 the mode line,
        // which is static text and so needs its own cast.
        if (shown != nullptr)
            for (unsigned long id : {502, 503, 504, 505, 506, 507})
                shown->push_back(
                    id == 507 ? dynamic_cast<IStaticText*>(IWindow::windowWithId(id, &dialog))
                                    ->text()
                                    .str()
                              : dynamic_cast<IEntryField*>(IWindow::windowWithId(id, &dialog))
                                    ->text()
                                    .str());
        // The cast is not checked, so each id passed in must be that of an entry field in the
        // dialog. Entries not listed keep their presets.
        for (const auto& [id, text] : texts)
            dynamic_cast<IEntryField*>(IWindow::windowWithId(id, &dialog))->setText(text);
        // Runs at most once, because the step clears `w`. An id that finds no push button presses
        // nothing, and the script just returns.
        for (IWindow* w = IWindow::windowWithId(button, &dialog); w != nullptr; w = nullptr)
            if (auto* pressed = dynamic_cast<IPushButton*>(w)) pressed->click();
    };
}

// Plays an engine whose failed write could not be taken back: the record and every
// index but one take the write, the one left behind does not, and the status says so.
struct LeftBehind {
    // Slot and path must name the same open index and be set before `write` is installed; -1
    // stands for none chosen yet.
    static inline int16_t slot = -1;
    static inline std::string path;
    static int16_t write(DbfTable* table, int32_t record)
    {
        // Remembered before the close, so that the order can be selected again once the index is
        // back. Otherwise the failure played here would also change the table's current order.
        const bool current = IndexGetCurrent(table) == slot;
        IndexClose(table, slot);
        // With the index closed, the write cannot reach it: the record and the other open indexes
        // take the new values while this one keeps the old key.
        const int16_t written = DbfWriteRec(table, record);
        // The window's book goes on using the slot number it already holds, so the index has to
        // come back in the very same slot.
        EXPECT_EQ(IndexOpen(table, path.c_str(), TK_INDEX_NDX), slot);
        if (current) IndexSetCurrent(table, slot);
        // Only a successful write is reported as out of step; a genuine failure keeps its own
        // status.
        return written == 0 ? kIndexesOutOfStep : written;
    }
};

// Puts a record writer in place for a scope.
class WriterScope {
public:
    // setRecordWriter hands back the writer it replaces. Keeping that one lets scopes nest, as
    // each puts back what it found.
    explicit WriterScope(RecordWriter writer) : previous_(setRecordWriter(writer)) {}
    ~WriterScope() { setRecordWriter(previous_); }
    // A copy would restore the previous writer a second time, possibly while another scope is
    // still in force.
    WriterScope(const WriterScope&) = delete;
    WriterScope& operator=(const WriterScope&) = delete;

private:
    RecordWriter previous_;
};

// Each test starts with a new checkbook holding one row, an opening balance of 100, so row counts
// start at 1 and balances are worked out from 100.00. Commands run against the real window, while
// the watcher answers whatever they open.
class Commands : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        // Installed before the window starts and the book is made, since cmdNew already needs its
        // queued file name and balance.
        IModalSeam::setDriver(&watcher);
        start();
        watcherNew(dir.File("HOME.KBK"), "100");
        // A fatal failure here keeps the test body from running on a window without a book.
        ASSERT_TRUE(window->book().isOpen());
        // Creating the book ran a modal window of its own. Boxes and titles are cleared so that
        // the tests count only what their own commands show.
        IModalSeam::clearMessageBoxes();
        watcher.modalTitles.clear();
    }
    void watcherNew(const std::string& path, const char* balance)
    {
        // Both answers are queued before the command, because the dialogs run inside it. With
        // empty queues the file dialog would be cancelled.
        watcher.files.push_back(path);
        watcher.windows.push_back(typeAndPress(511, balance));
        command(cmdNew);
    }
    std::string descriptor() const { return dir.File("HOME.KBK"); }
    std::optional<std::string> check() { return descriptorBytes(descriptor(), "check"); }
    // Queues the script, then runs the command and passes on its result. An add that succeeds
    // gives false as well, so the tests tell success from failure by the rows and boxes, not by
    // this value.
    bool add(unsigned long id, std::vector<std::pair<unsigned long, std::string>> texts,
             std::vector<std::string>* shown = nullptr)
    {
        watcher.windows.push_back(fill(std::move(texts), kTransactionOk, shown));
        return command(id);
    }
    // Puts the register's cursor on the first row whose payee is `payee`.
    TransactionObject* cursorOn(const std::string& payee)
    {
        // Column 2 of the register is the payee. When two rows share one, the first in the current
        // order is taken. Without a match the test is marked failed but goes on, with the cursor
        // where it was.
        ICnrCtl& container = window->registerContainer();
        for (unsigned long r = 0; r < container.objectCount(); ++r)
            if (container.cellText(r, 2).str() == payee) {
                container.setCursor(container.objectAt(r));
                return dynamic_cast<TransactionObject*>(container.objectAt(r));
            }
        ADD_FAILURE() << "no row " << payee;
        return nullptr;
    }
    // Reads the field through a separate opening of the book, so it checks the file and not the
    // register. `record` is the physical record number: 1 is the opening balance, 2 the first
    // transaction added.
    std::string stored(int32_t record, const char* field)
    {
        OpenedBook book(descriptor());
        DbfGo(book.table(), record);
        return fieldText(book.table(), field);
    }

    PointerWatcher watcher;
};

TEST_F(Commands, CheckNumberPresetComesFromTheDescriptor)
{
    // The steps build on each other. "check" holds the next number in two bytes, low byte first:
    // after 1001 it is EA 03, 0x03EA or 1002. Deposits and withdrawals show 0 and leave it at 1003
    // (EB 03). After 32767 the next is 0x8000, stored as 00 80 and read back as -32768; typing 12
    // then sets it to 13. The explicit lengths keep zero bytes in the strings.
    struct Step {
        unsigned long command;
        const char* typedNumber;
        const char* preset;  // what the number entry showed
        std::optional<std::string> check;
    } steps[] = {
        {cmdAddCheck, "1001", "0", std::string("\xEA\x03", 2)},
        {cmdAddCheck, "1002", "1002", std::string("\xEB\x03", 2)},
        {cmdAddDeposit, "0", "0", std::string("\xEB\x03", 2)},
        {cmdAddWithdraw, "0", "0", std::string("\xEB\x03", 2)},
        {cmdAddCheck, "32767", "1003", std::string("\x00\x80", 2)},
        // Two bytes wide: the preset is -32768, shown cut to the entry's five characters.
        {cmdAddCheck, "12", "-3276", std::string("\x0D\x00", 2)},
    };
    // A new book has no "check" key at all, which is why the first preset is 0.
    EXPECT_EQ(check(), std::nullopt);
    std::size_t rows = 1;
    for (const Step& step : steps) {
        std::vector<std::string> shown;
        EXPECT_FALSE(add(step.command, {{502, step.typedNumber}, {505, "1"}}, &shown));
        // Fatal, because the next line indexes `shown`; it would be empty if the dialog had never
        // run.
        ASSERT_EQ(shown.size(), 6u);
        EXPECT_EQ(shown[0], step.preset) << step.typedNumber;
        EXPECT_EQ(check(), step.check) << step.typedNumber;
        EXPECT_EQ(window->registerContainer().objectCount(), ++rows);
    }
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

TEST_F(Commands, AddShowsItsModeAndSignsTheAmount)
{
    // The same unsigned 25 is typed each time; the command alone decides which column it lands in
    // and which payee is preset.
    struct Case {
        unsigned long command;
        const char* modeLine;
        const char* payeeShown;
        const char* deposit;
        const char* withdraw;
    } cases[] = {{cmdAddCheck, "Add Check", "", "", "25.00"},
                 {cmdAddDeposit, "Add Deposit", "Deposit", "25.00", ""},
                 {cmdAddWithdraw, "Add Withdraw", "Withdraw", "", "25.00"}};
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        // The mode line doubles as the memo, giving each new row a unique text by which it can be
        // found whatever its place in the register.
        add(c.command, {{505, "25"}, {506, c.modeLine}}, &shown);
        EXPECT_EQ(shown[5], c.modeLine);
        EXPECT_EQ(shown[2], c.payeeShown) << c.modeLine;
        EXPECT_EQ(shown[1], todayShown());
        const std::vector<std::string> memos = column(3);
        const auto last =
            std::size_t(std::find(memos.begin(), memos.end(), c.modeLine) - memos.begin());
        // A memo that is not found gives an index equal to the size, so this stops the test before
        // the columns are read out of range.
        ASSERT_LT(last, memos.size());
        EXPECT_EQ(column(4)[last], c.deposit) << c.modeLine;
        EXPECT_EQ(column(5)[last], c.withdraw) << c.modeLine;
    }
    // 100 - 25 + 25 - 25 = 75: checks and withdrawals subtract, deposits add.
    EXPECT_EQ(column(7).back(), "75.00");
    EXPECT_EQ(watcher.modalTitles, std::vector<std::string>(3, "Add Transaction"));
}

TEST_F(Commands, CancelledAddChangesNothing)
{
    watcher.windows.push_back(fill({{502, "1001"}, {505, "5"}}, kTransactionCancel));
    EXPECT_FALSE(command(cmdAddCheck));
    watcher.windows.push_back([](IFrameWindow&) {});  // closed by its frame
    EXPECT_FALSE(command(cmdAddCheck));
    EXPECT_EQ(window->registerContainer().objectCount(), 1u);
    // A cancelled check does not use up its number, even though 1001 had been typed.
    EXPECT_EQ(check(), std::nullopt);
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
}

TEST_F(Commands, FailedAddSaysSoAndWritesNothing)
{
    // Seven digits before the point do not fit AMT (N 9 2) with the sign of a check.
    EXPECT_FALSE(add(cmdAddCheck, {{502, "77"}, {505, "1234567"}}));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to add data to checkbook"});
    EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Kobel/2");
    EXPECT_EQ(IModalSeam::messageBoxes()[0].style, MB_OK | MB_ERROR);
    EXPECT_EQ(IModalSeam::messageBoxes()[0].owner, window->handle());
    // One box only, and the arrow was already back when it came up.
    EXPECT_EQ(watcher.pointers, std::vector<unsigned long>{SPTR_ARROW});
    // The failure path must switch the container's updating on again, or the register would stop
    // repainting.
    EXPECT_TRUE(window->registerContainer().isUpdateEnabled());
    EXPECT_EQ(window->registerContainer().objectCount(), 1u);
    EXPECT_EQ(check(), std::nullopt);
    OpenedBook book(descriptor());
    // Counts physical records, so a row that was appended and then marked deleted would show here
    // too.
    EXPECT_EQ(DbfReccount(book.table()), 1);
}

TEST_F(Commands, DateWithoutFourYearDigitsIsRefusedAsAnImpossibleOneIs)
{
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}, {503, "03/01/2024"}});
    IModalSeam::clearMessageBoxes();
    for (const char* date : {"03/15/24", "02/30/2026"}) {
        SCOPED_TRACE(date);
        // Cleared for each date, so that the box lists below hold exactly one refused add followed
        // by one refused edit.
        IModalSeam::clearMessageBoxes();
        EXPECT_FALSE(add(cmdAddCheck, {{502, "1002"}, {503, date}, {505, "5"}}));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to add data to checkbook"});
        cursorOn("Power");
        watcher.windows.push_back(fill({{503, date}}));
        EXPECT_FALSE(command(cmdEdit));
        EXPECT_EQ(boxTexts(), (std::vector<std::string>{"Unable to add data to checkbook",
                                                        "Unable to edit transaction"}));
        // The opening balance has no number and comes first with today's date; Power keeps the
        // date it was added with.
        EXPECT_EQ(column(1), (std::vector<std::string>{todayShown(), "03/01/2024"}));
    }
    OpenedBook book(descriptor());
    EXPECT_EQ(DbfReccount(book.table()), 2);
}

// Where a failed change could not be taken back, the indexes are rebuilt and the
// register reloaded before the box: the register shows what the table holds, and the
// payee order lists what the number order lists.
TEST_F(Commands, AChangeLeftOutOfStepIsMendedAndReloadedBeforeItsBox)
{
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}});
    add(cmdAddCheck, {{502, "1002"}, {504, "Water"}, {505, "15"}});
    LeftBehind::slot = window->book().payeeSlot;
    LeftBehind::path = dir.File("HOM1.NDX");
    // The cases run on one book and add up: Grocer comes from the first, Aqua from the second. In
    // each the table does take the change although the box reports a failure, so the register must
    // show the new value.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* box;
        std::vector<std::string> payees;  // the register afterwards, in number order
    } cases[] = {
        {"add",
         [&] {
             add(cmdAddCheck, {{502, "1003"}, {504, "Grocer"}, {505, "5"}});
         },
         "Unable to add data to checkbook",
         {"!!Opening Balance", "Power", "Water", "Grocer"}},
        {"edit",
         [&] {
             cursorOn("Water");
             watcher.windows.push_back(fill({{504, "Aqua"}}));
             command(cmdEdit);
         },
         "Unable to edit transaction",
         {"!!Opening Balance", "Power", "Aqua", "Grocer"}},
        {"void",
         [&] {
             cursorOn("Power");
             watcher.answers.push_back(IMessageBox::yes);
             command(cmdVoid);
         },
         "Did not void nor delete transaction",
         {"!!Opening Balance", "*VOID*", "Aqua", "Grocer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IModalSeam::clearMessageBoxes();
        watcher.pointers.clear();
        {
            // The scope covers the command alone, so the checks that follow run with the usual
            // writer.
            WriterScope writer(LeftBehind::write);
            c.act();
        }
        // The last box counts, because the void case first shows its question.
        EXPECT_EQ(boxTexts().back(), c.box);
        EXPECT_EQ(watcher.pointers.back(), SPTR_ARROW);
        EXPECT_EQ(column(2), c.payees);
        const auto orders = payeesInEachOrder(descriptor());
        // Four orders are expected, each listing the same payees as the first. An index still
        // missing the write would list something else.
        EXPECT_EQ(orders, decltype(orders)(4, orders[0]));
        // Read afresh for the next case instead of relying on the slot surviving the mending.
        LeftBehind::slot = window->book().payeeSlot;
    }
}

// The same in the reconcile window: the temporary index is rebuilt and the list and the
// balances filled again before "Unable to write record".
TEST_F(Commands, AClearLeftOutOfStepIsMendedAndReloadedBeforeItsBox)
{
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}});
    add(cmdAddDeposit, {{504, "Salary"}, {505, "500"}});
    IModalSeam::clearMessageBoxes();
    std::vector<std::string> listed;
    std::string balances;
    // Two modal windows are answered in turn: the prompt for the bank balance, then the reconcile
    // window itself. The order in the queue must match.
    watcher.windows.push_back(typeAndPress(511, "1000"));
    watcher.windows.push_back([&](IFrameWindow& frame) {
        auto& reconcile = dynamic_cast<ReconcileWindow&>(frame);
        // The temporary index belongs to the reconcile window, so its slot and path can be learned
        // only while that window is running.
        LeftBehind::slot = reconcile.temporaryIndex()->slot();
        LeftBehind::path = reconcile.temporaryIndex()->path();
        ICnrCtl& list = reconcile.list();
        for (unsigned long r = 0; r < list.objectCount(); ++r)
            if (list.cellText(r, 2) == IString("Salary")) list.setCursor(list.objectAt(r));
        {
            WriterScope writer(LeftBehind::write);
            reconcile.sendCommand(cmdClear, CMDSRC_ACCELERATOR);
        }
        // List and balances are copied out before the close command, since the window is not
        // available once the script has ended.
        for (unsigned long r = 0; r < list.objectCount(); ++r)
            listed.push_back(list.cellText(r, 2).str());
        balances = reconcile.balanceLine().str();
        reconcile.sendCommand(cmdCloseReconcile, CMDSRC_ACCELERATOR);
    });
    command(cmdReconcile);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to write record"});
    EXPECT_EQ(listed, std::vector<std::string>{"Power"});
    // The opening 100 and the newly cleared 500 make 600; the bank's 1000 less 600 leaves 400.
    // Power's uncleared 40 does not count.
    EXPECT_EQ(balances, "Bank Balance: 1000.00 Account Balance: 600.00 Difference: 400.00");
    EXPECT_EQ(column(6), (std::vector<std::string>{"X", "X", ""}));
}

TEST_F(Commands, VoidAndRemoveAskAndReload)
{
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}});
    add(cmdAddDeposit, {{504, "Salary"}, {505, "500"}});
    struct Case {
        unsigned long command;
        IMessageBox::Response answer;
        std::vector<std::string> payees;
        const char* balance;
    } cases[] = {
        {cmdVoid, IMessageBox::no, {"!!Opening Balance", "Salary", "Power"}, "560.00"},
        {cmdRemove, IMessageBox::no, {"!!Opening Balance", "Salary", "Power"}, "560.00"},
        {cmdVoid, IMessageBox::yes, {"!!Opening Balance", "Salary", "*VOID*"}, "600.00"},
        {cmdRemove, IMessageBox::yes, {"!!Opening Balance", "*VOID*"}, "100.00"},
    };
    const char* targets[] = {"Power", "Power", "Power", "Salary"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        IModalSeam::clearMessageBoxes();
        cursorOn(targets[i]);
        watcher.answers.push_back(c.answer);
        // The command counts as handled even when the user answers no.
        EXPECT_TRUE(command(c.command)) << i;
        ASSERT_EQ(IModalSeam::messageBoxes().size(), 1u);
        const IMessageBoxRecord& box = IModalSeam::messageBoxes()[0];
        EXPECT_EQ(box.text, "Are you sure you wish to void or delete this transaction?");
        EXPECT_EQ(box.title, window->titleText().str());  // no title of its own
        EXPECT_EQ(box.style, MB_YESNO | MB_DEFBUTTON2 | MB_WARNING | MB_MOVEABLE);
        EXPECT_EQ(column(2), c.payees) << i;
        EXPECT_EQ(column(7).back(), c.balance) << i;
    }
    EXPECT_EQ(column(3)[1], "Power");  // the voided payee is kept in the memo
    OpenedBook book(descriptor());
    // Opening balance, Power and Salary: a removal only marks its record deleted.
    EXPECT_EQ(DbfReccount(book.table()), 3);  // the removed row stays in the file
}

TEST_F(Commands, ClearedRowsAreRefusedBeforeAnyDialog)
{
    // The opening balance is entered as cleared, which makes it the row to try. Exactly one box
    // per command also shows that the question was never asked.
    for (unsigned long id : {cmdVoid, cmdRemove, cmdEdit}) {
        IModalSeam::clearMessageBoxes();
        cursorOn("!!Opening Balance");
        EXPECT_FALSE(command(id)) << id;
        EXPECT_EQ(boxTexts(),
                  std::vector<std::string>{id == cmdEdit ? "Unable to edit transaction"
                                                         : "Did not void nor delete transaction"})
            << id;
        EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Kobel/2");
        EXPECT_EQ(IModalSeam::messageBoxes()[0].style, MB_OK | MB_ERROR);
    }
    EXPECT_TRUE(watcher.modalTitles.empty());
    EXPECT_EQ(column(2), std::vector<std::string>{"!!Opening Balance"});
}

TEST_F(Commands, EditKeepsTheKindAndNeverWritesTheNumber)
{
    add(cmdAddDeposit, {{504, "Salary"}, {505, "500"}, {506, "March"}});
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}});
    cursorOn("Salary");
    std::vector<std::string> shown;
    watcher.windows.push_back(
        fill({{502, "4711"}, {504, "Salary and bonus"}, {505, "650.5"}}, kTransactionOk, &shown));
    // Unlike an add, an edit that succeeds gives true.
    EXPECT_TRUE(command(cmdEdit));
    // A deposit shows 0 in the number entry, and the amount appears without a sign, as the 40.00
    // of the check does further down.
    EXPECT_EQ(shown, (std::vector<std::string>{"0", todayShown(), "Salary", "500.00", "March",
                                               "Edit Transaction"}));
    // In number order: no number first.
    EXPECT_EQ(column(2),
              (std::vector<std::string>{"!!Opening Balance", "Salary and bonus", "Power"}));
    EXPECT_EQ(column(4)[1], "650.50");
    EXPECT_EQ(column(0)[1], "");  // the number typed is not stored

    cursorOn("Power");
    // The script appends, so without this index 0 would still be Salary's number.
    shown.clear();
    watcher.windows.push_back(fill({{505, "45"}}, kTransactionOk, &shown));
    EXPECT_TRUE(command(cmdEdit));
    EXPECT_EQ(shown[0], "1001");
    EXPECT_EQ(shown[3], "40.00");
    EXPECT_EQ(column(5)[2], "45.00");
    EXPECT_EQ(column(0)[2], "1001");
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
}

TEST_F(Commands, CancelledEditIsHandledAndChangesNothing)
{
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}});
    cursorOn("Power");
    watcher.windows.push_back(fill({{505, "99"}}, kTransactionCancel));
    // Cancelling an edit gives true, where cancelling an add gives false.
    EXPECT_TRUE(command(cmdEdit));
    EXPECT_EQ(column(5)[1], "40.00");
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
}

TEST_F(Commands, FailedEditSaysSo)
{
    add(cmdAddCheck, {{502, "1001"}, {504, "Power"}, {505, "40"}});
    cursorOn("Power");
    watcher.windows.push_back(fill({{503, "13/45/2024"}}));
    EXPECT_FALSE(command(cmdEdit));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to edit transaction"});
    EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Kobel/2");
    EXPECT_EQ(watcher.pointers, std::vector<unsigned long>{SPTR_ARROW});
    EXPECT_EQ(column(5)[1], "40.00");
}

// A legacy 8-bit payee is shown converted; an edit that leaves it alone keeps its bytes.
TEST_F(Commands, EditKeepsUntouchedLegacyTextByteForByte)
{
    // In UTF-8 the 236 accented letters would take two bytes each, 476 in all, so writing the
    // shown text back could not reproduce these bytes.
    const std::string legacy = "Caf\xE9 " + std::string(235, '\xE8');  // 240 Latin-1 bytes
    {
        Checkbook holder(nullptr);
        holder.setFileName(descriptor());
        // Added through Checkbook directly, past the dialog, so that the raw bytes reach the
        // table. It writes to the window's own open table, and the register learns of the row only
        // through the reload below.
        ASSERT_EQ(
            holder.addTransaction(transaction(kModeCheck, legacy, 12, 7, "03/01/2024", "M\xFCller"),
                                  window->book().table),
            1);
    }
    window->reload();
    // The register shows converted text, so the row has to be looked up by that and not by the
    // stored bytes.
    cursorOn(displayText(legacy));
    watcher.windows.push_back(fill({{505, "13"}}));
    EXPECT_TRUE(command(cmdEdit));
    EXPECT_EQ(stored(2, "PAYEE"), legacy);
    EXPECT_EQ(stored(2, "MEMO"), "M\xFCller");
    EXPECT_EQ(column(5)[1], "13.00");

    // A text the user changed is written as typed.
    cursorOn(displayText(legacy));
    watcher.windows.push_back(fill({{506, "M\xC3\xBCller AG"}}));
    EXPECT_TRUE(command(cmdEdit));
    EXPECT_EQ(stored(2, "MEMO"), "M\xC3\xBCller AG");
    EXPECT_EQ(stored(2, "PAYEE"), legacy);
}

TEST_F(Commands, WithoutARowVoidRemoveAndEditDoNothing)
{
    // The only live row gone behind the register's back: the reload shows none.
    ASSERT_EQ(DbfDelete(window->book().table, 1), 0);
    window->reload();
    ASSERT_EQ(window->registerContainer().objectCount(), 0u);
    IModalSeam::clearMessageBoxes();
    // With no row under the cursor the commands give false silently, in contrast to a cleared row,
    // which gets a box.
    for (unsigned long id : {cmdVoid, cmdRemove, cmdEdit}) EXPECT_FALSE(command(id)) << id;
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    EXPECT_TRUE(watcher.modalTitles.empty());
}

TEST_F(Commands, SortWritesItsOrderReloadsAndIsKept)
{
    // The amounts 1, 2 and 4 have a different sum for every combination, so the running balances
    // reveal the order of the rows.
    add(cmdAddCheck, {{502, "1002"}, {503, "03/01/2024"}, {504, "Alpha"}, {505, "1"}});
    add(cmdAddCheck, {{502, "1001"}, {503, "03/03/2024"}, {504, "Charlie"}, {505, "2"}});
    add(cmdAddCheck, {{502, "1003"}, {503, "02/01/2024"}, {504, "Bravo"}, {505, "4"}});
    struct Case {
        unsigned long command;
        char stored;
        std::vector<std::string> payees;
    } cases[] = {
        {cmdSortPayee, 1, {"!!Opening Balance", "Alpha", "Bravo", "Charlie"}},
        {cmdSortDate, 2, {"Bravo", "Alpha", "Charlie", "!!Opening Balance"}},
        {cmdSortNumber, 3, {"!!Opening Balance", "Charlie", "Alpha", "Bravo"}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(command(c.command));
        // "sort" is two bytes, low byte first, so each value is followed by a zero byte.
        EXPECT_EQ(descriptorBytes(descriptor(), "sort"), std::string({c.stored, '\0'}));
        EXPECT_EQ(column(2), c.payees) << int(c.stored);
        EXPECT_EQ(column(7).back(), "93.00");
    }
    // Date is chosen because the loop ended on number order: the new window can show this one only
    // if it was stored.
    command(cmdSortDate);
    window.reset();
    start();
    EXPECT_EQ(column(2), cases[1].payees);
    // Running balances in date order: -4, then -4 - 1 = -5, -5 - 2 = -7, and -7 + 100 = 93.
    EXPECT_EQ(column(7), (std::vector<std::string>{"-4.00", "-5.00", "-7.00", "93.00"}));
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
}

}  // namespace
