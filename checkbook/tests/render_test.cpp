// Renders the main window with a loaded register, the balance dialog, the transaction
// dialog in each mode and the reconcile window to PNG files in the build tree, for a
// person to look at, and checks that the pictures hold text where the rows and the
// dialogs' controls are.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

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

// The directory is made on first use, parents included, because saving a picture does not create
// missing folders. A directory that already exists is no failure for mkpath, so each test can call
// this without any setup.
QString renderPath(const char* name)
{
    QDir dir(QString::fromLocal8Bit(KOBEL_BINARY_DIR "/renders"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QString::fromLatin1(name));
}

// A month of a household's transactions.
bool addSampleTransactions(OpenedBook& book)
{
    // The rows go in one by one and the first refusal ends the loop with false, leaving the
    // earlier rows in the book. With an opening balance of 1500 the four amounts bring the book to
    // 3609.98: 1500 - 84.17 + 2310.55 - 56.40 - 60.
    for (const TransactionRecord& record :
         {transaction(kModeCheck, "City Power & Light", 84.17, 1001, "03/02/2024", "February"),
          transaction(kModeDeposit, "Salary", 2310.55, 0, "03/15/2024", "March"),
          transaction(kModeCheck, "Corner Grocer", 56.4, 1002, "03/16/2024"),
          transaction(kModeWithdraw, "Cash machine", 60, 0, "03/18/2024", "weekend")})
        if (book.holder().addTransaction(record, book.table()) != 1) return false;
    return true;
}

// Pending events are processed between show and grab, so that layout and painting are done before
// the picture is taken. The image returned is read back from the PNG, so the checks look at the
// saved file itself. If the save fails, the test goes on with whatever can be read at that path.
QImage render(IFrameWindow& window, const char* name)
{
    window.show();
    ICurrentApplication::current().processMessages();
    const QString path = renderPath(name);
    EXPECT_TRUE(window.widget()->grab().save(path, "PNG"));
    return QImage(path);
}

TEST(Render, MainWindowWithALoadedRegister)
{
    TempDir dir;
    checkbook::registerResources();
    programProfilePath = dir.File("KOBEL.INI");
    const std::string path = dir.File("HOME.KBK");
    ASSERT_TRUE(makeCheckbook(path, 1500));
    {
        // The inner block ends this OpenedBook before the window below works with the same files.
        OpenedBook book(path);
        ASSERT_TRUE(book.ok());
        ASSERT_TRUE(addSampleTransactions(book));
    }
    {
        // The path goes in under CHECKBOOK before the window is constructed, since this test makes
        // no call to open a book. The five rows counted below, the opening row and four samples,
        // show that the window took the path from the profile.
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName("Kobel");
        profile.addOrReplaceElementWithKey("CHECKBOOK", path);
    }
    CheckbookWindow window(checkbook::kMainWindowId);
    window.moveSizeTo(IRectangle(0, 0, 900, 320));
    ASSERT_EQ(window.registerContainer().objectCount(), 5u);
    QImage image = render(window, "kobel_main_window.png");
    EXPECT_EQ(image.width(), 900);
    EXPECT_FALSE(isOneColour(image));
    // The picture covers the whole window, so the register's rectangle is converted to window
    // coordinates first. Text in a title or menu therefore cannot satisfy the count.
    QRect area = rectangleIn(*window.widget(), *window.registerContainer().widget());
    EXPECT_GT(darkPixelsIn(image, area), 500) << "no text in the register";
    // This global outlives the test, so it is put back for tests that run later in the same
    // process.
    currentCheckbook = NO_CHECKBOOK;
}

TEST(Render, BalanceDialog)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 800, 600),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    DlgBalance dialog(&owner);
    // The entry gets a value because control 511 must show dark pixels in the loop below, and an
    // empty field would have no text to find.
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
    // The dialog is centred on its owner: (800 - 300) / 2 = 250 and (600 - 150) / 2 = 225. A
    // change to either size changes this point.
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
    // A new dialog is built for each mode, so no text or state from one picture reaches the next.
    for (const Case& c : cases) {
        DlgTransaction dialog(&owner);
        dialog.setMode(c.mode);
        // Edit mode starts from a whole record, while the other modes are given just a number:
        // 1002 for a check, and 0 for a deposit or withdrawal.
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
    // TMP is set before the window exists, so files placed by that variable land in this test's
    // own directory.
    ASSERT_EQ(::setenv("TMP", dir.path().c_str(), 1), 0);
    const std::string path = dir.File("HOME.KBK");
    ASSERT_TRUE(makeCheckbook(path, 1500));
    // The book is declared before the window, so it is destroyed after it and the table stays open
    // while the window uses it.
    OpenedBook book(path);
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(addSampleTransactions(book));
    ReconcileWindow window;
    ASSERT_EQ(window.buildIndex(book.table()), 1);
    window.setBalances(3500);
    window.loadUncleared();
    // Index 1 is the second row. The cursor is placed on it before it is marked cleared, so the
    // picture shows a list with a changed row in it.
    window.list().setCursor(window.list().objectAt(1));
    window.setCleared(1);
    window.moveSizeTo(IRectangle(0, 0, 900, 320));
    QImage image = render(window, "kobel_reconcile_window.png");
    EXPECT_EQ(image.width(), 900);
    EXPECT_FALSE(isOneColour(image));
    auto* canvas = dynamic_cast<ReconcileCanvas*>(window.client());
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(darkPixelsIn(image, rectangleIn(*window.widget(), *canvas->balanceLine().widget())),
              100)
        << "no balance line";
    EXPECT_GT(darkPixelsIn(image, rectangleIn(*window.widget(), *window.list().widget())), 500)
        << "no rows in the list";
    // The index is given up while the table it was built on is still open; the book closes only
    // when the test returns.
    window.releaseIndex();
}

}  // namespace
