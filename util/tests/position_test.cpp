/*
 * Checks where a dialog lands over its owner, first as plain arithmetic through centredOverOwner
 * and then on real windows through PositionDlg. The table fixes the screen size, so its numbers
 * hold on any desktop. The window test asks the system for the size and takes centredOverOwner's
 * answer as the expected one, so it relies on the table for the arithmetic.
 */
#include <gtest/gtest.h>

#include "dialog_position.h"
#include "pm/win.h"
#include "rnqent.h"
#include "ui/frame_window.h"

namespace {

using rnqent::Box;
using rnqent::centredOverOwner;

constexpr long kScreenWidth = 1024;
constexpr long kScreenHeight = 768;

TEST(PositionDlg, Placements)
{
    struct Case {
        const char* what;
        // A Box is x, y, width and height, with y counted upwards from the bottom of the screen.
        Box owner, dialog;
        long x, y;
    } cases[] = {
        {"centred", {100, 100, 400, 300}, {0, 0, 200, 100}, 200, 200},
        {"halves truncate", {0, 100, 201, 301}, {0, 0, 101, 101}, 50, 200},
        {"top would leave the screen: top edge meets it",
         {100, 600, 400, 300},
         {0, 0, 200, 100},
         200,
         668},
        {"taller than the screen: bottom at 5", {100, 100, 400, 300}, {0, 0, 200, 1000}, 200, 5},
        {"wider than the screen: right edge 5 inside",
         {100, 100, 400, 300},
         {0, 0, 1100, 100},
         -81,
         200},
        {"right edge kept 5 inside", {900, 100, 200, 300}, {0, 0, 200, 100}, 819, 200},
        {"x of exactly 5 becomes 5", {5, 100, 200, 300}, {0, 0, 200, 100}, 5, 200},
        {"x of 6 stays", {6, 100, 200, 300}, {0, 0, 200, 100}, 6, 200},
        {"negative x and y become 5", {-400, -400, 200, 200}, {0, 0, 100, 100}, 5, 5},
        {"y of exactly 5 becomes 5", {100, 5, 400, 100}, {0, 0, 200, 100}, 200, 5},
    };
    // The wide case shows the order of the limits: x centres at 100 + 200 - 550 = -250, is raised
    // to 5, and then drops to 1024 - 5 - 1100 = -81 to hold the right edge. Vertically the bottom
    // limit wins, so the 1000 high dialog stays at 5 though its top is off the screen.
    for (const auto& c : cases) {
        auto at = centredOverOwner(c.owner, c.dialog, kScreenWidth, kScreenHeight);
        EXPECT_EQ(at.x, c.x) << c.what;
        EXPECT_EQ(at.y, c.y) << c.what;
    }
}

TEST(PositionDlg, MovesARealDialogOverItsOwner)
{
    // The rectangle is given by two corners, so 100,100 to 500,400 is the 400 by 300 owner box
    // used below.
    IFrameWindow owner(10, nullptr, nullptr, IRectangle(100, 100, 500, 400),
                       IFrameWindow::defaultStyle(), "Owner");
    IFrameWindow dialog(11, nullptr, &owner, IRectangle(0, 0, 200, 100),
                        IFrameWindow::defaultStyle(), "Dialog");
    EXPECT_EQ(PositionDlg(static_cast<HWND>(dialog.handle().asUnsigned())), 1u);

    long screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN);
    long screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYFULLSCREEN);
    ASSERT_GT(screenWidth, 0);
    auto expected =
        centredOverOwner({100, 100, 400, 300}, {0, 0, 200, 100}, screenWidth, screenHeight);
    EXPECT_EQ(dialog.position().x(), expected.x);
    EXPECT_EQ(dialog.position().y(), expected.y);
    EXPECT_EQ(dialog.size().width(), 200);
    EXPECT_EQ(dialog.size().height(), 100);
}

TEST(PositionDlg, UnknownWindowIsLeftAlone)
{
    // The result is 1 here too, so it does not tell a caller whether a window was moved.
    EXPECT_EQ(PositionDlg(0), 1u);
}

}  // namespace
