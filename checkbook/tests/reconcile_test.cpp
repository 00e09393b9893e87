// Reconciliation: the temporary index and where it lives, the reconcile window's
// resources, balance line and list, Clear and Unclear, the failure boxes, and the
// whole command through the main window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "numbers.h"
#include "reconcile_window.h"
#include "temporary_index.h"
#include "window_fixture.h"

namespace {

using namespace cbtest;
using namespace checkbook;

// Sets an environment variable for a scope (unset with null) and puts it back.
class EnvScope {
public:
    // The name is kept as a pointer, not copied, so it must outlive the scope; the callers pass
    // literals.
    EnvScope(const char* name, const char* value) : name_(name)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // A variable that was unset before is removed again, not left as an empty string. Nested
    // scopes on one name must end in reverse order, as block scopes do.
    ~EnvScope() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A checkbook of cleared and uncleared rows, opened without a register; TMP is a
// directory of the test's own.
class Reconcile : public ::testing::Test {
protected:
    void SetUp() override
    {
        checkbook::registerResources();
        IModalSeam::clearMessageBoxes();
        // The driver that was installed before is remembered, since the seam is static and
        // outlives this fixture.
        previous_ = IModalSeam::setDriver(&user);
        std::filesystem::create_directory(dir.File("tmp"));
        tmp = std::make_unique<EnvScope>("TMP", dir.File("tmp").c_str());
        // The opening balance of 950.50 is record 1 and already counts as cleared, so account
        // balances in these tests start from 95050 cents.
        ASSERT_TRUE(makeCheckbook(dir.File("HOME.KBK"), 950.5));
        book = std::make_unique<OpenedBook>(dir.File("HOME.KBK"));
        ASSERT_TRUE(book->ok());
    }
    // The book is closed while TMP still points into the test's directory. GoogleTest calls this
    // even when an assertion in SetUp failed, and resetting an empty pointer does nothing.
    void TearDown() override
    {
        book.reset();
        tmp.reset();
        IModalSeam::setDriver(previous_);
    }
    // Returns the new row's record number. This relies on addTransaction leaving the table on the
    // record it appended, which is also the record that then gets the mark.
    int32_t add(const TransactionRecord& record, bool cleared = false)
    {
        EXPECT_EQ(book->holder().addTransaction(record, table()), 1);
        const int32_t recno = DbfRecno(table());
        if (cleared) {
            // The mark is set through the field functions, not the reconcile window, so a test can
            // prepare cleared rows without using the code it checks.
            FldRefReplace(table(), "CLEAR", "X");
            DbfWriteRec(table(), recno);
        }
        return recno;
    }
    DbfTable* table() { return book->table(); }
    std::vector<std::string> tmpEntries() { return directoryEntries(dir.File("tmp")); }
    static std::vector<std::string> column(ICnrCtl& list, unsigned long index)
    {
        std::vector<std::string> texts;
        for (unsigned long r = 0; r < list.objectCount(); ++r)
            texts.push_back(list.cellText(r, index).str());
        return texts;
    }

    // Declared first and so destroyed last, after the book that has its files open in this
    // directory.
    TempDir dir;
    ScriptedUser user;
    std::unique_ptr<EnvScope> tmp;
    std::unique_ptr<OpenedBook> book;

private:
    IModalDriver* previous_ = nullptr;
};

// ---- where the temporary index lives ----------------------------------------------

TEST_F(Reconcile, BaseIsTheFirstWritableAbsoluteDirectory)
{
    const std::string own = dir.File("tmp");
    const std::string other = dir.File("other");
    std::filesystem::create_directory(other);
    std::ofstream(dir.File("file")) << "x";
    // The candidates are tried in the order TMP, TMPDIR, /tmp. An unset, empty, relative or
    // nonexistent one is passed over without an error, so "tmp" and "also/relative" together end
    // at /tmp.
    struct Case {
        const char* tmp;
        const char* tmpdir;
        std::string want;
    } cases[] = {
        {own.c_str(), other.c_str(), own},
        {nullptr, other.c_str(), other},
        {"", other.c_str(), other},
        {"relative/dir", other.c_str(), other},
        {"/no/such/directory", other.c_str(), other},
        {dir.File("file").c_str(), other.c_str(), other},
        {nullptr, nullptr, "/tmp"},
        {"tmp", "also/relative", "/tmp"},
    };
    for (const Case& c : cases) {
        EnvScope a("TMP", c.tmp), b("TMPDIR", c.tmpdir);
        EXPECT_EQ(temporaryBase(), c.want) << (c.tmp ? c.tmp : "(unset)");
    }
    // Root passes the permission checks, so for root the 0555 directory would count as writable
    // and the case would fail.
    if (::geteuid() != 0) {
        // A directory this user cannot write, like the program's own installed one.
        std::filesystem::create_directory(dir.File("locked"));
        ::chmod(dir.File("locked").c_str(), 0555);
        // The directory is absolute and exists, and lacks just the write permission, so that alone
        // must send the choice on to TMPDIR.
        EnvScope a("TMP", dir.File("locked").c_str()), b("TMPDIR", other.c_str());
        EXPECT_EQ(temporaryBase(), other);
        ::chmod(dir.File("locked").c_str(), 0755);
    }
}

TEST_F(Reconcile, EachIndexHasAPrivateDirectoryRemovedAfterUse)
{
    std::string directory, path;
    {
        TemporaryIndex index(table());
        ASSERT_TRUE(index.ok());
        directory = index.directory();
        path = index.path();
        // rfind with start position 0 can match just at the beginning, which makes this a prefix
        // test. The rest of the directory name varies.
        EXPECT_EQ(directory.rfind(dir.File("tmp/kobel-"), 0), 0u) << directory;
        EXPECT_EQ(path, directory + "/kobel.ndx");
        struct stat info;
        ASSERT_EQ(::stat(directory.c_str(), &info), 0);
        // The mask drops the file-type bits; what remains must give access to the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(fileExists(path));
        // Building the index also makes it the table's current one, so moves through the table
        // follow it at once.
        EXPECT_EQ(IndexGetCurrent(table()), index.slot());
        char expression[64];
        IndexKeyExpression(table(), index.slot(), expression, sizeof expression);
        // A blank CLEAR sorts before "X", so the uncleared rows come first. STR pads the number to
        // six places on the left, which makes text order equal number order: 999 comes before
        // 1001.
        EXPECT_STREQ(expression, "CLEAR+STR(NUM,6,0)");
        // A second use at the same time gets a directory of its own.
        TemporaryIndex second(table());
        // The first index is still open on the same table here, so the second cannot reuse its
        // directory or its slot.
        ASSERT_TRUE(second.ok());
        EXPECT_NE(second.directory(), directory);
    }
    // Both objects have left their scope, and with them the files and the private directories.
    EXPECT_TRUE(tmpEntries().empty());
}

TEST_F(Reconcile, ThePreviousCurrentIndexComesBack)
{
    // The value -1 is no slot number; a table that had no current index must be left without one
    // again.
    for (int16_t current : {book->book().payeeSlot, book->book().dateSlot, int16_t(-1)}) {
        IndexSetCurrent(table(), current);
        {
            TemporaryIndex index(table());
            ASSERT_TRUE(index.ok());
        }
        // Read after the inner scope has closed, because it is the destructor that puts the former
        // index back.
        EXPECT_EQ(IndexGetCurrent(table()), current);
    }
}

TEST_F(Reconcile, APlantedLinkIsNeverFollowed)
{
    const std::string victim = dir.File("victim.txt");
    std::ofstream(victim) << "precious";
    // The link has the index's own file name and lies directly in TMP. An index created at that
    // path would be written through the link into the victim file; the private subdirectory keeps
    // the two names apart.
    ASSERT_EQ(::symlink(victim.c_str(), dir.File("tmp/kobel.ndx").c_str()), 0);
    {
        TemporaryIndex index(table());
        EXPECT_TRUE(index.ok());
    }
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_EQ(tmpEntries(), std::vector<std::string>{"kobel.ndx"});  // the link, untouched
}

TEST_F(Reconcile, AFailedBuildLeavesNothing)
{
    // Every index slot taken: the create has nowhere to go.
    std::vector<int16_t> taken;
    // These thirteen come on top of the checkbook's payee, date and number indexes, which are open
    // already.
    for (int i = 0; i < 13; ++i)
        taken.push_back(IndexCreate(table(), dir.File("X" + std::to_string(i) + ".NDX").c_str(),
                                    "PAYEE", TK_INDEX_NDX));
    // The last create must have worked, or the slots might not be full and the failure below could
    // have another cause.
    ASSERT_GE(taken.back(), 0);
    // Taken after the creates, so that whatever they made current is the state the failed build
    // has to leave.
    const int16_t current = IndexGetCurrent(table());
    {
        TemporaryIndex index(table());
        EXPECT_FALSE(index.ok());
    }
    // The build fails at the index itself, so a private directory made before that must have been
    // removed again.
    EXPECT_TRUE(tmpEntries().empty());
    EXPECT_EQ(IndexGetCurrent(table()), current);
    {
        // No usable directory at all.
        EnvScope a("TMP", "relative"), b("TMPDIR", "relative");
        EXPECT_TRUE(temporaryBase().has_value());  // /tmp remains
    }
}

// Two processes with the same TMP reconcile at once; neither disturbs the other.
TEST_F(Reconcile, TwoProcessesWithOneTmpKeepApart)
{
    ASSERT_TRUE(makeCheckbook(dir.File("WORK.KBK"), 5));
    // The child reports its index path through ready and then waits on go, so both indexes are
    // certain to exist at the same time.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The fork comes before this process builds its index, so the child holds no copy of that
    // object and cannot clean it up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process: its own checkbook, its own index, ended while ours lives.
        int status = 1;
        {
            // The inner block closes the child's index and book before _exit, which runs no
            // destructors; without it the child's temporary files would stay behind.
            OpenedBook other(dir.File("WORK.KBK"));
            TemporaryIndex index(other.table());
            // A pipe carries bytes without a length, so the newline marks the end of the path for
            // the reader.
            const std::string path = index.path() + "\n";
            if (index.ok() && ::write(ready[1], path.data(), path.size()) > 0) {
                char byte;
                // The read blocks until the parent has compared the paths. Then the child checks
                // that its own table can still be read through its own index.
                if (::read(go[0], &byte, 1) == 1 && DbfTop(other.table()) == 0 &&
                    fieldText(other.table(), "PAYEE") == kOpeningPayee)
                    status = 0;
            }
        }
        ::_exit(status);
    }
    TemporaryIndex mine(table());
    ASSERT_TRUE(mine.ok());
    // The buffer is zeroed and one byte is held back from the read, so strcspn finds a terminator
    // even if no newline arrived.
    char buffer[4096] = {};
    // This blocks until the child has built its index, which makes the existence check below
    // independent of timing.
    ASSERT_GT(::read(ready[0], buffer, sizeof buffer - 1), 0);
    const std::string theirs(buffer, std::strcspn(buffer, "\n"));
    EXPECT_NE(theirs, mine.path());
    EXPECT_TRUE(fileExists(theirs));
    ASSERT_EQ(::write(go[1], "x", 1), 1);
    int status = 0;
    // The child exits after its clean-up, so once waitpid returns its index file must be gone, and
    // no retry or delay is needed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fileExists(theirs));
    EXPECT_TRUE(fileExists(mine.path()));  // their clean-up left ours alone
    // Besides the file still being there, the index must still lead to the first record.
    EXPECT_EQ(DbfTop(table()), 0);
    EXPECT_EQ(fieldText(table(), "PAYEE"), kOpeningPayee);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// ---- the window --------------------------------------------------------------------

TEST_F(Reconcile, WindowResourcesAndLayout)
{
    ReconcileWindow window;
    EXPECT_EQ(window.id(), kReconcileWindowId);
    EXPECT_EQ(window.titleText(), IString("Kobel/2 - Reconcile Account"));
    // Constructing the window does not show it; that is left to the command that runs it.
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.style().has(IFrameWindow::menuBar));
    EXPECT_TRUE(window.style().has(IFrameWindow::sizingBorder));
    auto* canvas = dynamic_cast<ReconcileCanvas*>(window.client());
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->id(), kReconcileCanvasId);
    EXPECT_EQ(canvas->orientation(), ISplitCanvas::horizontalSplit);
    EXPECT_EQ(canvas->balanceLine().id(), kBalanceLineId);
    EXPECT_EQ(canvas->balanceLine().text(), IString("Bank Balance:"));
    // The two shares add up to 100, so the balance line and the list fill the canvas between them.
    EXPECT_EQ(canvas->splitWindowPercentage(&canvas->balanceLine()), 10u);
    EXPECT_EQ(canvas->splitWindowPercentage(&canvas->list()), 90u);
    ICnrCtl& list = canvas->list();
    EXPECT_EQ(list.id(), kRegisterId);
    EXPECT_TRUE(list.isDetailsView());
    EXPECT_TRUE(list.areDetailsViewTitlesVisible());
    const char* headings[] = {"Number", "Date", "Payee", "Memo", "Deposit", "Withdraw", "Cleared"};
    ASSERT_EQ(list.columnCount(), std::size(headings));
    for (unsigned long i = 0; i < list.columnCount(); ++i) {
        EXPECT_EQ(list.columnAt(i)->headingText(), IString(headings[i]));
        // Columns 4 and 5 hold amounts and are aligned right so that the decimal points line up;
        // the others are text.
        EXPECT_EQ(list.columnAt(i)->dataAlignment(),
                  i == 4 || i == 5 ? IContainerColumn::right : IContainerColumn::left);
        EXPECT_EQ(list.columnAt(i)->separators(), IContainerColumn::bothSeparators);
    }
}

TEST(ReconcileResources, MenuAcceleratorsStringAndIcon)
{
    const IMenuTemplate menu = reconcileMenu();
    EXPECT_EQ(menu.codePage, 437u);
    ASSERT_EQ(menu.items.size(), 1u);
    EXPECT_EQ(menu.items[0].id, 1100u);
    EXPECT_EQ(menu.items[0].text, "~Reconcile");
    EXPECT_EQ(menu.items[0].style, MIS_TEXT | MIS_SUBMENU);
    const std::pair<unsigned long, const char*> items[] = {
        {1101, "~Clear\tCtrl+C"}, {1102, "~Unclear\tCtrl+U"}, {1103, "C~lose\tF3"}};
    ASSERT_EQ(menu.items[0].items.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menu.items[0].items[i].id, items[i].first);
        EXPECT_EQ(menu.items[0].items[i].text, items[i].second);
        EXPECT_EQ(menu.items[0].items[i].style, MIS_TEXT);
        EXPECT_EQ(menu.items[0].items[i].attribute, 0u);
    }
    // Clear and Unclear have two entries each, for the small and the capital letter (0x63 is c,
    // 0x43 is C), so the keys work with Caps Lock on as well.
    const IAcceleratorEntry want[] = {{0x0011, 0x63, 1101},
                                      {0x0011, 0x43, 1101},
                                      {0x0011, 0x75, 1102},
                                      {0x0011, 0x55, 1102},
                                      {0x0002, 0x22, 1103}};
    const IAcceleratorTable table = reconcileAccelerators();
    EXPECT_EQ(table.codePage, 437u);
    ASSERT_EQ(table.entries.size(), std::size(want));
    // The order of the entries is compared too, as each is matched by its position.
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(table.entries[i].flags, want[i].flags) << i;
        EXPECT_EQ(table.entries[i].key, want[i].key) << i;
        EXPECT_EQ(table.entries[i].command, want[i].command) << i;
    }
    registerResources();
    EXPECT_EQ(IResources::string(IResourceId(4104)), IString("Kobel/2 - Reconcile Account"));
    // The reconcile window has no picture of its own: its resource id yields the same icon as
    // 4096.
    EXPECT_EQ(IResources::icon(IResourceId(4104)), IResources::icon(IResourceId(4096)));
}

TEST_F(Reconcile, BalanceLineInWholeCents)
{
    // The account balance is 950.50 plus the cleared rows, and the difference is bank minus
    // account. Row two gives 950.50 + 0.10 + 0.20 = 950.80 without the uncleared 7; in whole cents
    // the difference is exactly 0.00, where a sum of doubles could leave a remainder. In the last
    // row -12.345 is rounded to -12.35 before use. Amounts are padded to six characters, and a
    // longer one such as 1000.00 takes the room it needs.
    struct Case {
        double bank;
        std::vector<std::pair<double, bool>> rows;  // amount (signed), cleared
        const char* line;
    } cases[] = {
        {1000, {}, "Bank Balance: 1000.00 Account Balance: 950.50 Difference:  49.50"},
        {950.8,
         {{0.1, true}, {0.2, true}, {7, false}},
         "Bank Balance: 950.80 Account Balance: 950.80 Difference:   0.00"},
        {0, {{-1000, true}}, "Bank Balance:   0.00 Account Balance: -49.50 Difference:  49.50"},
        {-12.345,
         {{-950.5, true}},
         "Bank Balance: -12.35 Account Balance:   0.00 Difference: -12.35"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a directory and a checkbook of its own, because rows left from an earlier
        // case would count in the next balance.
        const std::string sub = dir.File("case" + std::to_string(n++));
        std::filesystem::create_directory(sub);
        book.reset();
        ASSERT_TRUE(makeCheckbook(sub + "/HOME.KBK", 950.5));
        book = std::make_unique<OpenedBook>(sub + "/HOME.KBK");
        // The sign picks the kind of transaction and the amount is stored positive: -1000 becomes
        // a check for 1000.
        for (const auto& [amount, cleared] : c.rows)
            add(transaction(amount < 0 ? kModeCheck : kModeDeposit, "Row", std::abs(amount)),
                cleared);
        ReconcileWindow window;
        // The index has to be built first: setBalances and loadUncleared take no table and work on
        // the one given here.
        ASSERT_EQ(window.buildIndex(table()), 1);
        window.setBalances(c.bank);
        EXPECT_EQ(window.balanceLine(), IString(c.line)) << c.line;
    }
}

TEST_F(Reconcile, ListsUnclearedRowsChecksByNumber)
{
    add(transaction(kModeCheck, "Third check", 30, 1003));
    add(transaction(kModeDeposit, "Salary", 500, 0, "03/20/2024", "March"));
    // Already cleared, so this check must be missing from the list and yet lower the account
    // balance.
    add(transaction(kModeCheck, "First check", 10, 1001), true);
    add(transaction(kModeCheck, "Second check", 20, 1002));
    add(transaction(kModeWithdraw, "Cash", 60));
    const int32_t voided = add(transaction(kModeCheck, "Voided", 5, 999));
    const int32_t removed = add(transaction(kModeCheck, "Removed", 7, 1004));
    ScriptedUser yes;
    // Voiding and removing each ask for confirmation. A separate scripted user gives the two
    // answers, and the scope hands the seam back to the former driver.
    yes.answers = {IMessageBox::yes, IMessageBox::yes};
    IModalDriverScope scope(yes);
    ASSERT_EQ(book->holder().voidOrRemove(voided, table(), kCommandVoid), 1);
    ASSERT_EQ(book->holder().voidOrRemove(removed, table(), kCommandRemove), 1);
    // The payee order would put Cash before Salary, so the expected list can come just from the
    // window's own index.
    IndexSetCurrent(table(), book->book().payeeSlot);  // whatever the register's order

    ReconcileWindow window;
    ASSERT_EQ(window.buildIndex(table()), 1);
    window.setBalances(0);
    window.loadUncleared();
    ICnrCtl& list = window.list();
    // Salary and Cash have no number and so equal keys; they stand in the order they were entered,
    // ahead of the checks, although 1003 was added before 1002.
    EXPECT_EQ(column(list, 2),
              (std::vector<std::string>{"Salary", "Cash", "Second check", "Third check"}));
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"", "", "1002", "1003"}));
    EXPECT_EQ(column(list, 1)[0], "03/20/2024");
    EXPECT_EQ(column(list, 3)[0], "March");
    // An amount appears in exactly one of the two money columns and the other stays empty, not
    // 0.00.
    EXPECT_EQ(column(list, 4), (std::vector<std::string>{"500.00", "", "", ""}));
    EXPECT_EQ(column(list, 5), (std::vector<std::string>{"", "60.00", "20.00", "30.00"}));
    EXPECT_EQ(column(list, 6), (std::vector<std::string>(4, "")));
    // Opening balance and the cleared check; the void adds nothing, the removed row is gone.
    EXPECT_EQ(window.accountCents(), 94050);
}

TEST_F(Reconcile, EmptyListAndNoClearedRows)
{
    ReconcileWindow window;
    ASSERT_EQ(window.buildIndex(table()), 1);
    window.setBalances(10);
    window.loadUncleared();
    // The opening balance is the sole record and is cleared already, so nothing is left to list.
    EXPECT_EQ(window.list().objectCount(), 0u);
    EXPECT_EQ(window.accountCents(), 95050);
    // With an empty list there is no cursor row. Both calls must then return without a box and
    // without leaving a wait pointer behind.
    window.setCleared(1);
    window.setCleared(0);
    EXPECT_EQ(window.accountCents(), 95050);
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
    // A table without a cleared row sums to nothing.
    FldRefReplace(table(), "CLEAR", " ");
    // The record has to be current before its field is replaced, since moving to a record reads
    // its contents afresh; DbfWriteRec then stores the change.
    DbfGo(table(), 1);
    FldRefReplace(table(), "CLEAR", " ");
    DbfWriteRec(table(), 1);
    // A new window builds a new index and adds up again, so it sees the mark that was taken away
    // behind the first one.
    ReconcileWindow second;
    ASSERT_EQ(second.buildIndex(table()), 1);
    second.setBalances(10);
    EXPECT_EQ(second.balanceLine(),
              IString("Bank Balance:  10.00 Account Balance:   0.00 Difference:  10.00"));
}

// A width the user drags a list column to comes back in the next reconcile window.
TEST_F(Reconcile, DraggedWidthsComeBackInTheNextWindow)
{
    int dragged = 0;
    {
        // This window is gone before the next one is made, so the width has to be kept somewhere
        // that outlives it.
        ReconcileWindow window;
        auto* header = qobject_cast<QTableView*>(window.list().widget())->horizontalHeader();
        // The added 41 pixels make the width differ from the default, so a window that ignored the
        // saved width would fail the test.
        dragged = header->sectionSize(3) + 41;
        header->resizeSection(3, dragged);  // as a drag does
    }
    ReconcileWindow next;
    auto* header = qobject_cast<QTableView*>(next.list().widget())->horizontalHeader();
    EXPECT_EQ(header->sectionSize(3), dragged);
}

TEST_F(Reconcile, ClearAndUnclearReplaceExactlyTheCursorRow)
{
    add(transaction(kModeDeposit, "Salary", 100));
    add(transaction(kModeCheck, "Power", 40, 1001));
    add(transaction(kModeCheck, "Water", 15, 1002));
    ReconcileWindow window;
    ASSERT_EQ(window.buildIndex(table()), 1);
    window.setBalances(1000);
    window.loadUncleared();
    ICnrCtl& list = window.list();
    ASSERT_EQ(list.objectCount(), 3u);
    // Clearing Salary adds 100.00 to the account: 95050 becomes 105050 cents, and 1000.00 less
    // 1050.50 is -50.50. Unclearing stores a blank, which is why that row then shows " " while
    // rows never touched still show an empty text.
    struct Step {
        int flag;
        std::vector<std::string> cleared;
        int64_t account;
        const char* difference;
    } steps[] = {
        {1, {"X", "", ""}, 105050, "Difference: -50.50"},
        {1, {"X", "", ""}, 105050, "Difference: -50.50"},  // cleared twice: no change
        {0, {" ", "", ""}, 95050, "Difference:  49.50"},
        {0, {" ", "", ""}, 95050, "Difference:  49.50"},
    };
    // Untouched, the list has its cursor on the first row and nothing selected; later
    // the selection stands on another row than the cursor. Only the cursor row counts.
    for (const Step& step : steps) {
        window.setCleared(step.flag);
        // Done after the first change and repeated in every step, so from the second step on the
        // selection is on Water while the cursor is still on Salary. A command that followed the
        // selection would mark the wrong row.
        list.setSelected(list.objectAt(2));
        EXPECT_EQ(column(list, 6), step.cleared);
        // The mark is part of the index key, yet the rows on screen must neither move nor vanish
        // when it changes.
        EXPECT_EQ(column(list, 2), (std::vector<std::string>{"Salary", "Power", "Water"}));
        EXPECT_EQ(window.accountCents(), step.account);
        EXPECT_NE(window.balanceLine().str().find(step.difference), std::string::npos)
            << window.balanceLine().str();
        // Salary is record 2, after the opening balance. Going back to it shows that the mark
        // reached the table and not just the list.
        DbfGo(table(), 2);
        EXPECT_EQ(fieldText(table(), "CLEAR"), step.flag ? "X" : "");
    }
    // Clearing a check lowers the account balance; the row stays to be uncleared again.
    list.setCursor(list.objectAt(2));
    // Salary is uncleared again by now, so the balance starts from 95050, and the check for 15.00
    // brings it to 93550.
    window.setCleared(1);
    EXPECT_EQ(column(list, 6), (std::vector<std::string>{" ", "", "X"}));
    EXPECT_EQ(window.accountCents(), 93550);
    EXPECT_EQ(list.cursoredObject(), list.objectAt(2));
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

TEST_F(Reconcile, FailureBoxesComeWithTheArrowAndChangeNothing)
{
    add(transaction(kModeDeposit, "Salary", 100));
    // This hides the fixture's user of the same name. It notes the pointer at the moment a box
    // appears, which can't be seen once the box has closed.
    PointerWatcher user;
    IModalDriverScope scope(user);
    {
        ReconcileWindow window;
        ASSERT_EQ(window.buildIndex(table()), 1);
        window.setBalances(1000);
        window.loadUncleared();
        auto* row = dynamic_cast<TransactionObject*>(window.list().objectAt(0));
        // The table has two records, so going to this one must fail before anything is written.
        row->recordNumber = 4711;
        IModalSeam::clearMessageBoxes();
        window.setCleared(1);
        ASSERT_EQ(boxTexts(), std::vector<std::string>{"Unable to find record"});
        const IMessageBoxRecord& box = IModalSeam::messageBoxes()[0];
        EXPECT_EQ(box.owner, window.handle());
        EXPECT_EQ(box.title, "Kobel/2 - Reconcile Account");
        EXPECT_EQ(box.style, MB_OK | MB_ERROR | MB_MOVEABLE);
        EXPECT_EQ(window.accountCents(), 95050);
        EXPECT_EQ(column(window.list(), 6), std::vector<std::string>{""});
    }
    // A table opened read-only takes the new mark but cannot write it.
    int16_t status = 0;
    // A second handle on the same table file, while the fixture's book keeps its own open.
    DbfTable* readOnly = DbfOpen(dir.File("HOME.DBF").c_str(), TK_OPEN_READONLY, &status);
    ASSERT_NE(readOnly, nullptr);
    {
        ReconcileWindow window;
        ASSERT_EQ(window.buildIndex(readOnly), 1);
        window.setBalances(1000);
        window.loadUncleared();
        // The line is kept whole, so a balance that was redrawn before the write failed would show
        // up as a difference.
        const IString line = window.balanceLine();
        IModalSeam::clearMessageBoxes();
        window.setCleared(1);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to write record"});
        EXPECT_EQ(window.accountCents(), 95050);
        EXPECT_EQ(window.balanceLine(), line);
        EXPECT_EQ(column(window.list(), 6), std::vector<std::string>{""});
    }
    // The window and its temporary index have ended with the block above, so the indexes and then
    // the table can be closed.
    IndexCloseAll(readOnly);
    DbfClose(readOnly);
    // One entry for each of the two boxes: the wait pointer has to be gone before the user is
    // asked to press OK, not just at the end.
    EXPECT_EQ(user.pointers, (std::vector<unsigned long>{SPTR_ARROW, SPTR_ARROW}));
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
    EXPECT_TRUE(tmpEntries().empty());
}

// ---- the whole command -------------------------------------------------------------

class ReconcileCommand : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        std::filesystem::create_directory(dir.File("tmp"));
        // Set before the program starts, so that its temporary files go to a directory whose
        // contents the tests can check.
        tmp = std::make_unique<EnvScope>("TMP", dir.File("tmp").c_str());
        start();
        newCheckbook(dir.File("HOME.KBK"), "950.5");
        Checkbook holder(nullptr);
        holder.setFileName(dir.File("HOME.KBK"));
        // The rows go straight into the window's open table, without its dialogs.
        holder.addTransaction(transaction(kModeCheck, "Power", 40, 1001), window->book().table);
        holder.addTransaction(transaction(kModeDeposit, "Salary", 100), window->book().table);
        // This makes the payee index current, the order that has to be back after reconciling,
        // although the reconcile window works in another.
        command(cmdSortPayee);
        // Boxes and titles left by the preparation are dropped, so that the tests can compare the
        // complete lists.
        IModalSeam::clearMessageBoxes();
        user.modalTitles.clear();
    }
    void TearDown() override
    {
        // The main window is taken down while TMP still has the test's value, the reverse of the
        // order in SetUp.
        Window::TearDown();
        tmp.reset();
    }
    std::unique_ptr<EnvScope> tmp;
};

TEST_F(ReconcileCommand, ClearsARowAndReloadsTheRegister)
{
    std::vector<std::string> seen;
    bool indexWhileOpen = false;
    // The scripted windows are used in the order they are queued: first the balance dialog, then
    // the reconcile window.
    user.windows.push_back(typeAndPress(511, "1000"));
    // This runs inside the command below while the reconcile window is open, so the locals it
    // captures by reference are still alive. Failures in here are recorded like those outside.
    user.windows.push_back([&](IFrameWindow& frame) {
        auto& window = dynamic_cast<ReconcileWindow&>(frame);
        // Noted while the window is open, because the index file is removed when the command ends.
        indexWhileOpen =
            window.temporaryIndex() != nullptr && fileExists(window.temporaryIndex()->path());
        seen.push_back(window.balanceLine().str());
        ICnrCtl& list = window.list();
        // The row is looked up by its payee, so the test does not depend on where the list places
        // it.
        for (unsigned long r = 0; r < list.objectCount(); ++r)
            if (list.cellText(r, 2) == IString("Salary")) list.setCursor(list.objectAt(r));
        EXPECT_FALSE(window.sendCommand(cmdClear, CMDSRC_ACCELERATOR));
        seen.push_back(window.balanceLine().str());
        EXPECT_TRUE(window.sendCommand(cmdCloseReconcile, CMDSRC_ACCELERATOR));
    });
    EXPECT_TRUE(command(cmdReconcile));
    EXPECT_EQ(user.modalTitles,
              (std::vector<std::string>{"Enter Balance", "Kobel/2 - Reconcile Account"}));
    EXPECT_TRUE(indexWhileOpen);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Bank Balance: 1000.00 Account Balance: 950.50 Difference:  49.50",
                        "Bank Balance: 1000.00 Account Balance: 1050.50 Difference: -50.50"}));
    // Reloaded in the checkbook's own order, with the new mark.
    EXPECT_EQ(column(2), (std::vector<std::string>{"!!Opening Balance", "Power", "Salary"}));
    // Salary got its mark in the reconcile window; the register shows it just because it was
    // loaded again afterwards.
    EXPECT_EQ(column(6), (std::vector<std::string>{"X", "", "X"}));
    EXPECT_EQ(IndexGetCurrent(window->book().table), window->book().payeeSlot);
    EXPECT_TRUE(directoryEntries(dir.File("tmp")).empty());
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
    char format[32];
    // Reconciling must leave the date format it found, as the register's dates depend on it.
    EXPECT_STREQ(GetDbfDateFormat(format), "MM/DD/CCYY");
}

// The list has the keyboard focus from the start and keeps it after Clear and Unclear:
// Down moves the cursor at once and after each.
TEST_F(ReconcileCommand, TheListTakesTheArrowKeysFromTheStart)
{
    std::vector<std::string> cursored;
    std::vector<bool> focused;
    user.windows.push_back(typeAndPress(511, "1000"));
    user.windows.push_back([&](IFrameWindow& frame) {
        auto& window = dynamic_cast<ReconcileWindow&>(frame);
        ICnrCtl& list = window.list();
        window.widget()->activateWindow();
        // Qt gives the keyboard focus to a widget of the active window, so without this wait the
        // key presses could come too early.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget()));
        // Down, Up, Down ends one row below the start, and the last Up returns to the first row,
        // so the three rounds begin alike. Any key press that is lost or goes to another widget
        // leaves the cursor on a different row.
        const auto step = [&](unsigned long command) {
            if (command != 0) window.sendCommand(command, CMDSRC_ACCELERATOR);
            focused.push_back(list.hasFocus());
            // The keys go to whichever widget has the focus, not to the list directly; sent to the
            // list, they would move its cursor even without the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            auto* row = dynamic_cast<TransactionObject*>(list.cursoredObject());
            // A cursor row that is not selected too gets a question mark, so the comparison with
            // "Power" covers the selection as well.
            cursored.push_back(row ? row->payee.str() + (list.isSelected(row) ? "" : "?") : "");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        };
        step(0);
        step(cmdClear);
        step(cmdUnclear);
        window.sendCommand(cmdCloseReconcile, CMDSRC_ACCELERATOR);
    });
    command(cmdReconcile);
    EXPECT_EQ(focused, (std::vector<bool>{true, true, true}));
    // Number order: the deposit (no number) before check 1001.
    EXPECT_EQ(cursored, (std::vector<std::string>{"Power", "Power", "Power"}));
}

TEST_F(ReconcileCommand, BalanceDialogClosedWithoutOkReconcilesAgainstZero)
{
    std::string line;
    // This handler does nothing, so the dialog ends without OK and without an entered amount.
    user.windows.push_back([](IFrameWindow&) {});
    user.windows.push_back([&](IFrameWindow& frame) {
        line = dynamic_cast<ReconcileWindow&>(frame).balanceLine().str();
    });  // then closed from its system menu
    EXPECT_TRUE(command(cmdReconcile));
    // The command goes on with a bank balance of zero, which makes the difference 0.00 less
    // 950.50.
    EXPECT_EQ(line, "Bank Balance:   0.00 Account Balance: 950.50 Difference: -950.50");
    EXPECT_EQ(column(2).size(), 3u);
    EXPECT_TRUE(directoryEntries(dir.File("tmp")).empty());
}

TEST_F(ReconcileCommand, FailedBuildSaysSoAndChangesNothing)
{
    for (int i = 0; i < 13; ++i)
        IndexCreate(window->book().table, dir.File("X" + std::to_string(i) + ".NDX").c_str(),
                    "PAYEE", TK_INDEX_NDX);
    // Loading the register makes new row objects, so an unchanged pointer shows that no reload
    // took place.
    TransactionObject* before = window->lastAdded();
    const int16_t current = IndexGetCurrent(window->book().table);
    // Chosen to differ from the program's own MM/DD/CCYY. With that format set beforehand, a
    // command that put back a fixed value would pass unnoticed.
    SetDbfDateFormat("CCYYMMDD");  // whatever was set before comes back
    user.windows.push_back(typeAndPress(511, "1000"));
    EXPECT_TRUE(command(cmdReconcile));
    char format[32];
    EXPECT_STREQ(GetDbfDateFormat(format), "CCYYMMDD");
    // The format belongs to no table, so it is set back for whatever runs next, before the checks
    // that follow.
    SetDbfDateFormat("MM/DD/CCYY");
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to build index"});
    EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Kobel/2");
    EXPECT_EQ(IModalSeam::messageBoxes()[0].style, MB_OK | MB_ERROR);
    EXPECT_EQ(IModalSeam::messageBoxes()[0].owner, window->handle());
    // The build fails after the balance was asked for and before the reconcile window is run, so
    // the dialog's title is the last one.
    EXPECT_EQ(user.modalTitles, std::vector<std::string>{"Enter Balance"});
    EXPECT_EQ(window->lastAdded(), before);  // no reload
    EXPECT_EQ(IndexGetCurrent(window->book().table), current);
    EXPECT_TRUE(directoryEntries(dir.File("tmp")).empty());
}

}  // namespace
