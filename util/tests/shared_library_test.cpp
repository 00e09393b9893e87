// librnqent.so as a program uses it: linked as a shared library, beside the program's own
// copy of the window layer.  The library must act on the program's windows, pointer and
// modal driver, not on a world of its own.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "private_cupsd.h"
#include "rnqent.h"
#include "ui/frame_window.h"
#include "ui/modal_driver.h"
#include "ui/pointer.h"

namespace {

bool waitCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(SharedLibrary, WaitPointerReachesTheProgramsApplication)
{
    IPointer::setSystemPointer(SPTR_ARROW);  // makes the program's application object
    ASSERT_NE(QGuiApplication::instance(), nullptr);
    EXPECT_TRUE(beginWaitCursor());
    EXPECT_TRUE(beginWaitCursor());
    EXPECT_TRUE(waitCursorShown());
    EXPECT_TRUE(endWaitCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

HWND hwndOf(const IWindow& window)
{
    return static_cast<HWND>(window.handle().asUnsigned());
}

TEST(SharedLibrary, PositionsTheProgramsDialog)
{
    IFrameWindow owner(10, nullptr, nullptr, IRectangle(100, 100, 500, 400),
                       IFrameWindow::defaultStyle(), "Owner");
    IFrameWindow dialog(11, nullptr, &owner, IRectangle(0, 0, 200, 100),
                        IFrameWindow::defaultStyle(), "Dialog");
    EXPECT_EQ(PositionDlg(hwndOf(dialog)), 1u);
    EXPECT_EQ(dialog.position().x(), 200);  // 100 + 400 / 2 - 200 / 2
    EXPECT_EQ(dialog.position().y(), 200);  // 100 + 300 / 2 - 100 / 2
}

TEST(SharedLibrary, NoPrinterBoxGoesToTheProgramsDriver)
{
    std::string dir = kobel::pm::testing::makeTempDir("kobel-nocups");
    kobel::pm::testing::pointCupsClientAt(dir + "/no-such.sock", dir);
    IModalDriver driver;
    IModalDriverScope scope(driver);
    IModalSeam::clearMessageBoxes();
    IFrameWindow owner(10, nullptr, nullptr, IRectangle(100, 100, 500, 400),
                       IFrameWindow::defaultStyle(), "Owner");
    ULONG total = 9, returned = 9;
    PRQINFO3* block = GetPrinterQueues(&total, &returned, hwndOf(owner));
    EXPECT_NE(block, nullptr);
    std::free(block);  // the program's free() gives the library's block back
    EXPECT_EQ(total, 0u);
    ASSERT_EQ(IModalSeam::messageBoxes().size(), 1u);
    EXPECT_EQ(IModalSeam::messageBoxes()[0].title, "Error");
    std::filesystem::remove_all(dir);
}

TEST(SharedLibrary, PlainFunctions)
{
    EXPECT_EQ(dllVer(), 2.0f);
    char text[] = "abc  ";
    EXPECT_EQ(trimspaces(text), text + 2);
    char buffer[RNQ_TEXT_BUFFER_SIZE];
    EXPECT_STREQ(techSupport(buffer),
                 "RNQ Enterprises\nKobel/2 project, 1 Ledger Lane\nBalance City, ST "
                 "00000\n\nsupport@kobel2.example");
}

}  // namespace
