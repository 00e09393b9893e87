/*
 * Checks the Win* window functions against the class library's own objects: two frame windows, the
 * desktop, the system pointer and the message box seam. Handles are taken from the IWindow objects
 * and passed to the C functions, and results are compared with what was constructed or with what
 * the class library reports. Message boxes are answered by a driver installed for the test, and
 * the seam's record of them is read afterwards.
 */
#include "pm/win.h"

#include <gtest/gtest.h>

#include "ui/frame_window.h"
#include "ui/modal_driver.h"

namespace {

HWND hwndOf(const IWindow& window)
{
    return static_cast<HWND>(window.handle().asUnsigned());
}

class WindowFunctions : public ::testing::Test {
protected:
    // The message box record is reached through static functions and outlives a fixture, so it is
    // emptied before each test; otherwise the count of three below could include earlier boxes.
    void SetUp() override { IModalSeam::clearMessageBoxes(); }
    // Rectangles are given as two corners, so this one is 400 by 300 at (100, 50) and the dialog's
    // is 200 by 100. The owner must be declared before the dialog, which takes its address, and is
    // therefore destroyed after it.
    IFrameWindow owner{
        10,           nullptr, nullptr, IRectangle(100, 50, 500, 350), IFrameWindow::defaultStyle(),
        "Owner title"};
    IFrameWindow dialog{
        11, nullptr, &owner, IRectangle(20, 30, 220, 130), IFrameWindow::defaultStyle(), "Dialog"};
};

TEST_F(WindowFunctions, Owner)
{
    EXPECT_EQ(WinQueryWindow(hwndOf(dialog), QW_OWNER), hwndOf(owner));
    EXPECT_EQ(WinQueryWindow(hwndOf(dialog), 5), NULLHANDLE);  // no other relation is served
    EXPECT_EQ(WinQueryWindow(hwndOf(owner), QW_OWNER), NULLHANDLE);
    EXPECT_EQ(WinQueryWindow(0, QW_OWNER), NULLHANDLE);
}

TEST_F(WindowFunctions, PositionsInTheDesktopsConvention)
{
    SWP swp{};
    ASSERT_EQ(WinQueryWindowPos(hwndOf(owner), &swp), TRUE);
    EXPECT_EQ(swp.x, 100);
    EXPECT_EQ(swp.y, 50);
    EXPECT_EQ(swp.cx, 400);
    EXPECT_EQ(swp.cy, 300);
    EXPECT_EQ(swp.hwnd, hwndOf(owner));

    // The zero width and height are ignored because the flags ask only for a move and a change of
    // order.
    ASSERT_EQ(WinSetWindowPos(hwndOf(dialog), HWND_TOP, 7, 9, 0, 0, SWP_MOVE | SWP_ZORDER), TRUE);
    ASSERT_EQ(WinQueryWindowPos(hwndOf(dialog), &swp), TRUE);
    EXPECT_EQ(swp.x, 7);
    EXPECT_EQ(swp.y, 9);
    EXPECT_EQ(swp.cx, 200);  // SWP_SIZE not given: the size stays
    EXPECT_EQ(swp.cy, 100);

    // The reverse case: with SWP_SIZE alone the zero position is ignored, and x stays at the 7 set
    // by the move.
    ASSERT_EQ(WinSetWindowPos(hwndOf(dialog), HWND_TOP, 0, 0, 150, 60, SWP_SIZE), TRUE);
    ASSERT_EQ(WinQueryWindowPos(hwndOf(dialog), &swp), TRUE);
    EXPECT_EQ(swp.x, 7);
    EXPECT_EQ(swp.cx, 150);
    EXPECT_EQ(swp.cy, 60);
}

TEST_F(WindowFunctions, UnknownWindows)
{
    // Non-zero starting values make the later check meaningful: cx reads 0 only because the failed
    // query overwrote it.
    SWP swp{1, 2, 3, 4, 5};
    EXPECT_EQ(WinQueryWindowPos(987654, &swp), FALSE);
    EXPECT_EQ(swp.cx, 0);
    EXPECT_EQ(WinQueryWindowPos(hwndOf(owner), nullptr), FALSE);
    EXPECT_EQ(WinSetWindowPos(987654, HWND_TOP, 0, 0, 1, 1, SWP_MOVE), FALSE);
    // The desktop can be queried for its position, as ScreenSize does, but a request to move it is
    // refused.
    EXPECT_EQ(WinSetWindowPos(HWND_DESKTOP, HWND_TOP, 0, 0, 1, 1, SWP_MOVE), FALSE);
    EXPECT_EQ(WinQueryAnchorBlock(987654), NULLHANDLE);
    EXPECT_NE(WinQueryAnchorBlock(hwndOf(owner)), NULLHANDLE);
}

TEST_F(WindowFunctions, ScreenSize)
{
    ISize screen = IWindow::desktopWindow()->size();
    // An unknown system value answers 0, so the width must be positive for the comparison below to
    // tell a served value from an unserved one.
    EXPECT_GT(screen.width(), 0);
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN), screen.width());
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CYFULLSCREEN), screen.height());
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, 9999), 0);
    SWP desktop{};
    ASSERT_EQ(WinQueryWindowPos(HWND_DESKTOP, &desktop), TRUE);
    EXPECT_EQ(desktop.cx, screen.width());
}

TEST_F(WindowFunctions, SystemPointers)
{
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 9999, FALSE), NULLHANDLE);
    EXPECT_EQ(WinSetPointer(HWND_DESKTOP, NULLHANDLE), FALSE);
    EXPECT_EQ(WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, LONG(SPTR_WAIT), FALSE)),
              TRUE);
    EXPECT_EQ(IPointer::systemPointer(), SPTR_WAIT);
    // The current pointer is state outside the fixture, and this call ends the test with the arrow
    // in place of the wait pointer.
    EXPECT_EQ(
        WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, LONG(SPTR_ARROW), FALSE)),
        TRUE);
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

TEST_F(WindowFunctions, MessageBoxes)
{
    class AnswerNo : public IModalDriver {
        IMessageBox::Response answerMessageBox(const IMessageBoxRecord&) override
        {
            return IMessageBox::no;
        }
    } driver;
    // The driver is declared before the scope and so outlives it. While the scope is active, each
    // box gets the answer "no", even one with only an OK button, which shows that the result comes
    // from the driver and not from the style.
    IModalDriverScope scope(driver);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOf(owner), "Text", "Title", 0, MB_YESNO | MB_WARNING),
              MBID_NO);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, hwndOf(owner), "No title", nullptr, 0, MB_OK), MBID_NO);
    // With the desktop as owner, the record holds an invalid owner handle, and the null text
    // arrives as an empty string.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, nullptr, "Desktop", 0, MB_OK | MB_ERROR),
              MBID_NO);
    const auto& boxes = IModalSeam::messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Text");
    EXPECT_EQ(boxes[0].title, "Title");
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_WARNING);
    EXPECT_EQ(boxes[0].owner.asUnsigned(), hwndOf(owner));
    EXPECT_EQ(boxes[1].title, "Owner title");  // no title of its own: the owner's
    EXPECT_EQ(boxes[2].text, "");
    EXPECT_FALSE(boxes[2].owner.isValid());
}

}  // namespace
