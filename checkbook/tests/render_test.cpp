// Renders the main window with a loaded register, the balance dialog, the transaction
// dialog in each mode and the reconcile window to PNG files in the build tree, for a
// person to look at, and checks that the pictures hold text where the rows and the
// dialogs' controls are.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>

#include "balance_dialog.h"
#include "checkbook_window.h"
#include "picture_checks.h"
#include "profile/profile.h"
#include "reconcile_window.h"
#include "resources.h"
#include "support.h"
#include "transaction_dialog.h"

namespace {

using namespace cbtest;
using namespace kobel::ui::test;

// Gives the full path of a picture in the build tree's renders directory and makes that directory
// on demand. A fixed name for each picture means that a new run replaces the last run's file.
QString renderPath(const char* name)
{
    QDir dir(QString::fromLocal8Bit(KOBEL_BINARY_DIR "/renders"));
    // mkpath(".") creates the directory itself with any missing parents and succeeds when it is
    // already there, so each call may repeat it. Without it, the first save in a fresh build tree
    // would fail.
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QString::fromLatin1(name));
}

// A month of a household's transactions.
bool addSampleTransactions(OpenedBook& book)
{
    // Amounts are given without a sign; the mode decides it when the row is stored. Over an
    // opening balance of 1500 the rows come to 1500 - 84.17 + 2310.55 - 56.40 - 60 = 3609.98. The
    // first refused row ends the loop with false.
    for (const TransactionRecord& record :
         {transaction(kModeCheck, "City Power & Light", 84.17, 1001, "03/02/2024", "February"),
          transaction(kModeDeposit, "Salary", 2310.55, 0, "03/15/2024", "March"),
          transaction(kModeCheck, "Corner Grocer", 56.4, 1002, "03/16/2024"),
          transaction(kModeWithdraw, "Cash machine", 60, 0, "03/18/2024", "weekend")})
        if (book.holder().addTransaction(record, book.table()) != 1) return false;
    return true;
}

// Shows the window, grabs its widget into a PNG and returns the picture read back from disk, so
// the callers' checks run on the same file a person would open. If the save or the read fails, the
// image is null and the size checks of the callers fail too.
QImage render(IFrameWindow& window, const char* name)
{
    window.show();
    // Pending layout and paint events must run before the grab, or the picture could show controls
    // that are not yet placed.
    ICurrentApplication::current().processMessages();
    const QString path = renderPath(name);
    // EXPECT rather than ASSERT, because ASSERT_TRUE can only be used in a function that returns
    // void.
    EXPECT_TRUE(window.widget()->grab().save(path, "PNG"));
    return QImage(path);
}

TEST(Render, MainWindowWithALoadedRegister)
{
    TempDir dir;
    checkbook::registerResources();
    // The profile path is a global that must be set before the window is constructed: the window
    // finds its checkbook through the CHECKBOOK key written below, as no call in this test hands
    // it the path.
    programProfilePath = dir.File("KOBEL.INI");
    const std::string path = dir.File("HOME.KBK");
    ASSERT_TRUE(makeCheckbook(path, 1500));
    {
        // The inner block ends the book's lifetime before the window loads the same files.
        OpenedBook book(path);
        ASSERT_TRUE(book.ok());
        ASSERT_TRUE(addSampleTransactions(book));
    }
    {
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName("Kobel");
        profile.addOrReplaceElementWithKey("CHECKBOOK", path);
    }
    CheckbookWindow window(checkbook::kMainWindowId);
    window.moveSizeTo(IRectangle(0, 0, 900, 320));
    // Five rows are the opening balance and the four sample transactions.
    ASSERT_EQ(window.registerContainer().objectCount(), 5u);
    QImage image = render(window, "kobel_main_window.png");
    EXPECT_EQ(image.width(), 900);
    EXPECT_FALSE(isOneColour(image));
    // Only the register's own rectangle is counted, so text in the title or the menu cannot make
    // up for an empty register.
    QRect area = rectangleIn(*window.widget(), *window.registerContainer().widget());
    EXPECT_GT(darkPixelsIn(image, area), 500) << "no text in the register";
    // The current checkbook is global too; it is put back so that the next test starts with none.
    currentCheckbook = NO_CHECKBOOK;
}

// The main window over a checkbook the test fills, sized 900 by 320.
class RegisterRender : public ::testing::Test {
protected:
    // Makes the book and names it in the profile but opens no window, which leaves each test free
    // to add rows first.
    void SetUp() override
    {
        checkbook::registerResources();
        programProfilePath = dir.File("KOBEL.INI");
        ASSERT_TRUE(makeCheckbook(path, 1500));
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName("Kobel");
        profile.addOrReplaceElementWithKey("CHECKBOOK", path);
    }
    // The window goes first, while its book is still the current one and the directory still
    // exists; then the global is put back.
    void TearDown() override
    {
        window.reset();
        currentCheckbook = NO_CHECKBOOK;
    }
    // Called once the test has filled and closed the book, because the constructor loads the
    // register.
    void open()
    {
        window = std::make_unique<CheckbookWindow>(checkbook::kMainWindowId);
        window->moveSizeTo(IRectangle(0, 0, 900, 320));
    }
    // Valid only after open(). The cast relies on the register's widget being a QTableView; any
    // other widget would give a null pointer here.
    QTableView& view() { return *qobject_cast<QTableView*>(window->registerContainer().widget()); }
    // Whether the column lies inside the view's visible width and each shown row's text
    // of it fits the column whole.
    ::testing::AssertionResult columnWhole(int column)
    {
        QTableView& table = view();
        QHeaderView& header = *table.horizontalHeader();
        const int left = header.sectionViewportPosition(column);
        const int width = header.sectionSize(column);
        // A column scrolled partly off to the left has a negative position. The viewport's width
        // leaves out the frame and a vertical scroll bar, so a column under the bar does not count
        // as visible.
        if (left < 0 || left + width > table.viewport()->width())
            return ::testing::AssertionFailure() << "column " << column << " at " << left << "+"
                                                 << width << " of " << table.viewport()->width();
        // The room Qt's item painting keeps on each side of a text: the style's focus margin plus
        // one pixel. With a focus margin of 2 this is 2 * (2 + 1) = 6 pixels, and a text wider
        // than the rest of the column would be cut.
        const int margin = 2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (int row = table.rowAt(0);
             row >= 0 && row <= table.rowAt(table.viewport()->height() - 1); ++row) {
            const QString text = table.model()->index(row, column).data().toString();
            if (table.fontMetrics().horizontalAdvance(text) + margin > width)
                return ::testing::AssertionFailure()
                       << "row " << row << " cuts " << text.toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // The order of these members matters: path is built from dir, and destruction runs backwards,
    // so the window is gone before its directory is removed.
    TempDir dir;
    const std::string path = dir.File("HOME.KBK");
    std::unique_ptr<CheckbookWindow> window;
};

// A payee of 240 characters is cut inside its column, shown whole in its tool tip; the
// columns after it stay in the window.
TEST_F(RegisterRender, ALongPayeeKeepsTheAmountsInTheWindow)
{
    // Exactly as long as the PAYEE field is wide, hence the end in the middle of a word: one
    // character more and the add would be refused.
    const std::string longPayee =
        "Municipal Water, Sewer and Refuse Collection Authority of the Greater "
        "Metropolitan District, Customer Accounts Receivable Department, Payment "
        "Processing Centre, Post Office Box 4471, Account 0038-2291-7730-5512, "
        "Reference Quarterly Statemen";
    ASSERT_EQ(longPayee.size(), 240u);
    {
        OpenedBook book(path);
        ASSERT_TRUE(addSampleTransactions(book));
        // Number 1003 is the highest in the book, which puts this row last in the register's
        // number order. The memo fills its field of 80 bytes as well, so both wide columns compete
        // for room.
        ASSERT_EQ(book.holder().addTransaction(transaction(kModeCheck, longPayee, 1234.56, 1003,
                                                           "03/20/2024", std::string(80, 'm')),
                                               book.table()),
                  1);
    }
    open();
    QImage image = render(*window, "kobel_register_long_payee.png");
    EXPECT_FALSE(isOneColour(image));
    // Columns 4 and 5 hold the amounts in and out, 6 the cleared mark and 7 the balance.
    for (int column : {4, 5, 6, 7}) EXPECT_TRUE(columnWhole(column));
    QTableView& table = view();
    const int last = table.model()->rowCount() - 1;
    // The model keeps the full text; only the painting shortens it.
    EXPECT_EQ(table.model()->index(last, 2).data().toString().toStdString(), longPayee);
    EXPECT_EQ(table.model()->index(last, 2).data(Qt::ToolTipRole).toString().toStdString(),
              longPayee);
    // A balance is never cut, so its cell offers no tool tip.
    EXPECT_FALSE(table.model()->index(last, 7).data(Qt::ToolTipRole).isValid());
    // A bound of 400 out of the window's 900 pixels shows that the column is not simply as wide as
    // its longest text.
    EXPECT_LT(table.horizontalHeader()->sectionSize(2), 400);
}

// In a register of 2,000 rows whose balance grows wide only near its end, the last rows
// show their balances whole.
TEST_F(RegisterRender, TheLastRowsOfALongRegisterShowTheirBalancesWhole)
{
    {
        OpenedBook book(path);
        // The first 1000 rows take 1 each and the other 1000 take 99999.99, the largest withdrawal
        // AMT can hold. Column widths measured on the first rows alone would be too narrow for the
        // later balances.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(
                book.holder().addTransaction(transaction(kModeWithdraw, "Row " + std::to_string(i),
                                                         i < 1000 ? 1 : 99999.99, 0, "03/20/2024"),
                                             book.table()),
                1)
                << i;
    }
    open();
    ICnrCtl& rows = window->registerContainer();
    // The 2000 withdrawals and the opening row; the last index is therefore 2000.
    ASSERT_EQ(rows.objectCount(), 2001u);
    rows.setCursor(rows.objectAt(2000));
    rows.scrollToObject(rows.objectAt(2000));
    QImage image = render(*window, "kobel_register_last_rows.png");
    EXPECT_FALSE(isOneColour(image));
    // 1500 - 1000 * 1 - 1000 * 99999.99 = -99999490.00. The last row holds the sum of all rows,
    // whatever their order.
    EXPECT_EQ(rows.cellText(2000, 7), IString("-99999490.00"));
    // Proves that the scroll took effect, so that columnWhole measures rows at the end and not at
    // the start.
    EXPECT_GT(view().rowAt(view().viewport()->height() - 1), 1990);
    for (int column : {4, 5, 7}) EXPECT_TRUE(columnWhole(column));
}

// A width the user drags a column to stays through reloads.
TEST_F(RegisterRender, ADraggedWidthSurvivesReloads)
{
    open();
    QHeaderView& header = *view().horizontalHeader();
    const int memo = header.sectionSize(3);
    const int payee = header.sectionSize(2);
    // resizeSection sends the same sectionResized signal as a drag with the mouse, which is how
    // the window can learn of the new width.
    header.resizeSection(3, memo - 37);  // as a drag does
    header.resizeSection(7, 20);         // narrower than a balance needs
    ASSERT_TRUE(window->reload());
    EXPECT_EQ(header.sectionSize(3), memo - 37);
    EXPECT_EQ(header.sectionSize(2), payee);  // what the reload itself did is no drag
    // A second reload shows whether the first one recorded its own resizing as the user's wish;
    // the payee column would then no longer keep its width.
    ASSERT_TRUE(window->reload());
    EXPECT_EQ(header.sectionSize(2), payee);
    // The 20 pixels set above are not kept: a balance column dragged too narrow is widened until
    // its texts fit, unlike the memo column, which keeps the user's width.
    EXPECT_TRUE(columnWhole(7));
}

TEST(Render, BalanceDialog)
{
    // The owner is never shown; it only gives the dialog a rectangle of 800 by 600 to be placed
    // in.
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 800, 600),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    DlgBalance dialog(&owner);
    // The entry starts with a text so that the search for dark pixels has something to find in it.
    dynamic_cast<IEntryField*>(IWindow::windowWithId(511, &dialog))->setText("1234.56");
    QImage image = render(dialog, "kobel_balance_dialog.png");
    EXPECT_EQ(image.width(), 300);
    EXPECT_EQ(image.height(), 150);
    EXPECT_FALSE(isOneColour(image));
    for (unsigned long id : {510ul, 511ul, 1ul}) {
        IWindow* control = IWindow::windowWithId(id, &dialog);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_GT(darkPixelsIn(image, rectangleIn(*dialog.widget(), *control->widget())), 0)
            << "no text in control " << id;
    }
    // Centred on the owner: (800 - 300) / 2 = 250 and (600 - 150) / 2 = 225.
    EXPECT_EQ(dialog.position(), IPoint(250, 225));
}

TEST(Render, TransactionDialogInEachMode)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 800, 600),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    struct Case {
        int32_t mode;
        const char* file;
    } cases[] = {{kModeCheck, "kobel_transaction_check.png"},
                 {kModeDeposit, "kobel_transaction_deposit.png"},
                 {kModeWithdraw, "kobel_transaction_withdraw.png"},
                 {kModeEdit, "kobel_transaction_edit.png"}};
    for (const Case& c : cases) {
        // A new dialog for each mode, so no text or state carries over from the case before.
        DlgTransaction dialog(&owner);
        dialog.setMode(c.mode);
        // Edit mode takes a whole record to start from; the other modes take just a number, 1002
        // for a check and 0 for a deposit or withdrawal, which have none.
        if (c.mode == kModeEdit)
            dialog.presetRecord(transaction(kModeEdit, "City Power & Light", 84.17, 1001,
                                            "03/02/2024", "February"));
        else
            dialog.setNumber(c.mode == kModeCheck ? 1002 : 0);
        QImage image = render(dialog, c.file);
        EXPECT_EQ(image.width(), 450);
        EXPECT_EQ(image.height(), 250);
        for (unsigned long id : {checkbook::kModeLineId, checkbook::kNumberEntryId,
                                 checkbook::kDateEntryId, checkbook::kTransactionCancel}) {
            IWindow* control = IWindow::windowWithId(id, &dialog);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_GT(darkPixelsIn(image, rectangleIn(*dialog.widget(), *control->widget())), 0)
                << c.file << ": no text in control " << id;
        }
    }
}

TEST(Render, ReconcileWindowWithAFewRows)
{
    TempDir dir;
    checkbook::registerResources();
    // TMP names the test's directory for this test only.
    const char* before = std::getenv("TMP");
    // Restores TMP in its destructor, so that a failed ASSERT, which returns early, still leaves
    // the environment as it was.
    struct PutBack {
        // Holds a copy, since the pointer from getenv may no longer be valid after setenv. Nothing
        // in it means that TMP was not set, which differs from set but empty.
        std::optional<std::string> value;
        ~PutBack() { value ? ::setenv("TMP", value->c_str(), 1) : ::unsetenv("TMP"); }
    } putBack{before ? std::optional<std::string>(before) : std::nullopt};
    ASSERT_EQ(::setenv("TMP", dir.path().c_str(), 1), 0);
    const std::string path = dir.File("HOME.KBK");
    ASSERT_TRUE(makeCheckbook(path, 1500));
    OpenedBook book(path);
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(addSampleTransactions(book));
    // Declared after the book and so destroyed before it: the table stays open for as long as the
    // window may use it.
    ReconcileWindow window;
    ASSERT_EQ(window.buildIndex(book.table()), 1);
    window.setBalances(3500);
    window.loadUncleared();
    // Rows count from 0, so the cursor goes to the second row of the list before setCleared is
    // called.
    window.list().setCursor(window.list().objectAt(1));
    window.setCleared(1);
    window.moveSizeTo(IRectangle(0, 0, 900, 320));
    QImage image = render(window, "kobel_reconcile_window.png");
    EXPECT_EQ(image.width(), 900);
    EXPECT_FALSE(isOneColour(image));
    // The cast gives null for a client of another type, so it is asserted before the canvas is
    // used.
    auto* canvas = dynamic_cast<ReconcileCanvas*>(window.client());
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(darkPixelsIn(image, rectangleIn(*window.widget(), *canvas->balanceLine().widget())),
              100)
        << "no balance line";
    EXPECT_GT(darkPixelsIn(image, rectangleIn(*window.widget(), *window.list().widget())), 500)
        << "no rows in the list";
    // The index was built over the book's table and is given up while that table is still open.
    window.releaseIndex();
}

}  // namespace
