// Rectangles given with the origin at the lower left land where Qt expects them.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/ui.h"

namespace {

// Reads the height afresh on each call, so the expected values below follow whatever screen the
// tests run on instead of assuming a fixed size.
int screenHeight()
{
    IWindow::desktopWindow();  // makes the application
    return QGuiApplication::primaryScreen()->geometry().height();
}

IFrameWindow::Style dialogStyle()
{
    // The parentheses matter: & binds tighter than |, so without them the three masks would apply
    // to animated alone and the default style would keep its buttons and sizing border.
    return (IFrameWindow::defaultStyle() | IFrameWindow::dialogBackground |
            IFrameWindow::animated) &
           ~IFrameWindow::minimizeButton & ~IFrameWindow::maximizeButton &
           ~IFrameWindow::sizingBorder;
}

TEST(Rectangle, CornersGiveWidthAndHeight)
{
    // Lower left corner (10, 180), upper right corner (290, 200). The upper edges are exclusive,
    // so the width is 290 - 10 = 280 with no 1 added.
    IRectangle r(10, 180, 290, 200);
    EXPECT_EQ(r.width(), 280);
    EXPECT_EQ(r.height(), 20);
    EXPECT_EQ(r.minXMinY(), IPoint(10, 180));
    // Four numbers mean two corners, while a point and a size are added up: -50 + 300 = 250 and 5
    // + 250 = 255.
    EXPECT_EQ(IRectangle(IPoint(-50, 5), ISize(300, 250)), IRectangle(-50, 5, 250, 255));
}

TEST(Desktop, IsTheScreenWithHandleOne)
{
    IWindow* desktop = IWindow::desktopWindow();
    EXPECT_EQ(desktop->handle().asUnsigned(), 1u);
    EXPECT_EQ(desktop->size().height(), screenHeight());
    EXPECT_EQ(IWindow::windowWithHandle(IWindowHandle(1)), desktop);
}

TEST(FrameGeometry, LowerLeftOriginIsConvertedForTopLevelWindows)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(100, 50, 400, 250), dialogStyle(),
                       "Geometry");
    QRect qt = frame.widget()->geometry();
    // Qt counts y downwards to the top edge. The top edge lies 250 above the screen's bottom, so
    // on a screen 1080 high y would be 1080 - 250 = 830.
    EXPECT_EQ(qt, QRect(100, screenHeight() - 250, 300, 200));
    EXPECT_EQ(frame.position(), IPoint(100, 50));
    EXPECT_EQ(frame.size(), ISize(300, 200));
    EXPECT_EQ(frame.parent(), IWindow::desktopWindow());
}

TEST(FrameGeometry, NegativePositionsStayAsGiven)
{
    // The frame starts with no width or height, so the size checked below can come only from
    // moveSizeTo.
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(10, 10, 10, 10), dialogStyle(), "Moved");
    frame.moveSizeTo(IRectangle(-50, -20, 250, 230));
    EXPECT_EQ(frame.rect(), IRectangle(-50, -20, 250, 230));
    EXPECT_EQ(frame.widget()->geometry().x(), -50);
    // QRect::bottom() is y + height - 1, hence the + 1. A lower edge at -20 lies 20 beyond the
    // bottom of the screen and must not be pulled back onto it.
    EXPECT_EQ(frame.widget()->geometry().bottom() + 1, screenHeight() + 20);
}

// Dialogs are placed by their owner's size and position: after the user has moved or
// resized the owner, those are the new ones.
TEST(FrameGeometry, FollowsTheUsersMoveAndResize)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(100, 100, 500, 400),
                       IFrameWindow::defaultStyle(), "Owner");
    frame.show();
    // This goes past moveSizeTo, so rect() has to follow the widget. The lower edge is 60 + 450 =
    // 510 below the screen's top, the upper edge 60, the right edge 50 + 600 = 650.
    frame.widget()->setGeometry(50, 60, 600, 450);  // as the window manager does it
    EXPECT_EQ(frame.rect(), IRectangle(50, screenHeight() - 510, 650, screenHeight() - 60));
    frame.moveSizeTo(IRectangle(10, 20, 310, 220));
    EXPECT_EQ(frame.rect(), IRectangle(10, 20, 310, 220));
    frame.hide();
}

TEST(ChildGeometry, ChildKeepsItsOffsetFromTheBottomWhenTheFrameGrows)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 250), dialogStyle(), "Children");
    IStaticText text(2, &frame, &frame, IRectangle(10, 180, 290, 200));
    // Within a frame 250 high the text's upper edge at 200 becomes 250 - 200 = 50 from the top.
    // Once the frame is 300 high, the same edge is at 300 - 200 = 100, while position() still
    // reports the offset from the bottom.
    EXPECT_EQ(text.widget()->geometry(), QRect(10, 50, 280, 20));
    frame.sizeTo(ISize(300, 300));
    EXPECT_EQ(text.widget()->geometry(), QRect(10, 100, 280, 20));
    EXPECT_EQ(text.position(), IPoint(10, 180));
}

TEST(ChildGeometry, ClientFillsTheFrame)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 320, 200),
                       IFrameWindow::defaultStyle(), "Client");
    // The list gets no rectangle of its own; setClient sizes it, and later size changes of the
    // frame carry over without a second call.
    ICnrCtl list(4099, &frame, &frame);
    frame.setClient(&list);
    EXPECT_EQ(list.widget()->geometry(), QRect(0, 0, 320, 200));
    frame.sizeTo(ISize(400, 220));
    EXPECT_EQ(list.size(), ISize(400, 220));
}

TEST(Windows, AreFoundByHandleAndIdUntilDestroyed)
{
    // Declared outside the block so that the handle can still be looked up after the frame has
    // been destroyed.
    IWindowHandle handle;
    {
        IFrameWindow frame(7, nullptr, nullptr, IRectangle(0, 0, 100, 100), dialogStyle(), "Ids");
        IPushButton button(1, &frame, &frame, IRectangle(10, 10, 60, 40));
        IStaticText nested(9, &frame, &frame, IRectangle(10, 50, 60, 70));
        handle = frame.handle();
        EXPECT_EQ(IWindow::windowWithHandle(handle), &frame);
        EXPECT_EQ(IWindow::windowWithId(1, &frame), &button);
        EXPECT_EQ(IWindow::windowWithId(9, &frame), &nested);
        // An id that no child carries gives null, not an exception.
        EXPECT_EQ(IWindow::windowWithId(5, &frame), nullptr);
    }
    EXPECT_EQ(IWindow::windowWithHandle(handle), nullptr);
}

}  // namespace
