// Static texts, push buttons, split canvases and icons as the user sees them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QWidget>
#include <memory>

#include "ui/ui.h"

namespace {

// Adds the dialog background to the default style and clears the sizing border. The first test
// below depends on that background when it checks the frame's colour.
IFrameWindow::Style dialogStyle()
{
    return (IFrameWindow::defaultStyle() | IFrameWindow::dialogBackground) &
           ~IFrameWindow::sizingBorder;
}

// Keeps the id of the last command that reached the frame. No button here has id 0, so 0 means
// that no command came. Returning true reports the command as handled.
class LastCommand : public ICommandHandler {
public:
    unsigned long id = 0;

protected:
    Boolean command(ICommandEvent& event) override
    {
        id = event.commandId();
        return true;
    }
};

TEST(StaticText, AlignmentAndText)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 250), dialogStyle(), "Texts");
    IStaticText text(2, &frame, &frame, IRectangle(10, 180, 290, 200));
    text.setAlignment(IStaticText::centerCenter).setText("X version: 1.50");
    auto* label = static_cast<QLabel*>(text.widget());
    EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(label->text(), QString("X version: 1.50"));
    // Pins the number behind the enumerator and not just its effect, so reordering the enumeration
    // fails here.
    EXPECT_EQ(static_cast<int>(IStaticText::centerCenter), 5);
    text.setAlignment(IStaticText::centerRight);
    EXPECT_EQ(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    text.setBackgroundColor(frame.backgroundColor());
    EXPECT_EQ(text.backgroundColor(), frame.backgroundColor());
    EXPECT_EQ(frame.backgroundColor(), IColor(204, 204, 204));  // the dialog background
}

TEST(PushButton, TildeMarksTheMnemonic)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 250), dialogStyle(), "Buttons");
    IPushButton ok(1, &frame, &frame, IRectangle(125, 10, 175, 40));
    ok.setText("~OK");
    EXPECT_EQ(static_cast<QPushButton*>(ok.widget())->text(), QString("&OK"));
    // A single ampersand marks a mnemonic in Qt, so one meant as text has to be doubled while the
    // tilde becomes the marker. "Fish & ~Chips" thus turns into "Fish && &Chips".
    ok.setText("Fish & ~Chips");
    EXPECT_EQ(static_cast<QPushButton*>(ok.widget())->text(), QString("Fish && &Chips"));
}

TEST(PushButton, EnterInTheFramePressesTheDefaultButton)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 150), dialogStyle(), "Enter");
    IPushButton ok(1, &frame, &frame, IRectangle(100, 10, 200, 35));
    IPushButton other(2, &frame, &frame, IRectangle(210, 10, 290, 35));
    IEntryField entry(511, &frame, &frame, IRectangle(10, 60, 290, 80));
    ok.setText("~OK").enableDefault();
    LastCommand handler;
    handler.handleEventsFor(&frame);
    frame.show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes to the entry field and not to the button, so the command arrives only if Enter
    // is passed on from the field to the frame's default button.
    QApplication::sendEvent(entry.widget(), &enter);
    EXPECT_EQ(handler.id, 1u);
    // Without this reset the id 1 of the first Enter would remain, and the check after
    // disableDefault could not show that nothing was sent.
    handler.id = 0;
    ok.disableDefault();
    QApplication::sendEvent(entry.widget(), &enter);
    EXPECT_EQ(handler.id, 0u);
    frame.close();
    ICurrentApplication::current().processMessages();
}

// Escape in a dialog sends the command of its Cancel button (id 2), as a press of it
// does; a disabled Cancel or a frame without one takes nothing from Escape.
TEST(PushButton, EscapeInTheFramePressesTheCancelButton)
{
    // The last value is the id the handler should hold after Escape; 0 stands for no command.
    struct Case {
        const char* name;
        bool withCancel;
        bool cancelEnabled;
        unsigned long command;
    } cases[] = {
        {"Cancel", true, true, 2}, {"disabled", true, false, 0}, {"none", false, false, 0}};
    for (const Case& c : cases) {
        IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 150), dialogStyle(), "Esc");
        // The text shares its id with the Cancel button, so a search by id alone could find the
        // wrong control. In the case without a button it is the only control with id 2, and Escape
        // must still send nothing.
        IStaticText label(2, &frame, &frame, IRectangle(10, 100, 290, 120));  // an id 2 too
        IPushButton ok(1, &frame, &frame, IRectangle(100, 10, 200, 35));
        // The button exists only in some cases, hence the pointer. It is declared after the frame
        // and so is destroyed before it.
        std::unique_ptr<IPushButton> cancel;
        if (c.withCancel) {
            cancel = std::make_unique<IPushButton>(2, &frame, &frame, IRectangle(210, 10, 290, 35));
            cancel->enable(c.cancelEnabled);
        }
        IEntryField entry(511, &frame, &frame, IRectangle(10, 60, 290, 80));
        // A new handler for each case starts with id 0, so no result carries over from the case
        // before.
        LastCommand handler;
        handler.handleEventsFor(&frame);
        frame.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(entry.widget(), &escape);
        EXPECT_EQ(handler.id, c.command) << c.name;
        frame.hide();
    }
}

// The entry a dialog opens with, and one reached by Tab, has its text selected, so that
// typing replaces a preset.
TEST(EntryField, FocusFromTheDialogSelectsTheText)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 150), dialogStyle(), "Select");
    // Both fields need the tab stop style, as the test moves from one to the other with Tab.
    IEntryField first(511, &frame, &frame, IRectangle(10, 90, 290, 110),
                      IEntryField::defaultStyle() | IControl::tabStop);
    IEntryField second(512, &frame, &frame, IRectangle(10, 60, 290, 80),
                       IEntryField::defaultStyle() | IControl::tabStop);
    first.setText("0");
    second.setText("Deposit");
    // The focus is set before the frame is shown, as for the field a dialog opens with.
    first.setFocus();
    frame.show();
    frame.widget()->activateWindow();
    // Keyboard focus counts only in an active window, and activation may take a while, so the test
    // waits for it before it types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.widget()));
    ASSERT_TRUE(first.hasFocus());
    // The typed text must replace the preset "0". Were the preset not selected, it would remain
    // beside the new digits.
    QTest::keyClicks(first.widget(), "101");
    EXPECT_EQ(first.text(), IString("101"));
    QTest::keyClick(first.widget(), Qt::Key_Tab);
    ASSERT_TRUE(second.hasFocus());
    QTest::keyClicks(second.widget(), "Salary");
    EXPECT_EQ(second.text(), IString("Salary"));
    frame.hide();
}

TEST(SplitCanvas, StackedPanesTakeTheirPercentages)
{
    IFrameWindow frame(4104, nullptr, nullptr, IRectangle(0, 0, 400, 500),
                       IFrameWindow::defaultStyle(), "Split");
    ISplitCanvas canvas(4105, &frame, &frame);
    // The panes follow the order in which the children are created, so the text comes first and
    // the list second.
    IStaticText line(700, &canvas, &canvas);
    ICnrCtl list(4099, &canvas, &canvas);
    canvas.setOrientation(ISplitCanvas::horizontalSplit);
    line.setText("Bank Balance:");
    frame.setClient(&canvas);
    canvas.setSplitWindowPercentage(&line, 10).setSplitWindowPercentage(&list, 90);
    frame.show();
    // The splitter has real sizes only after the layout has run, so pending messages are handled
    // before the sizes are read.
    ICurrentApplication::current().processMessages();
    auto* splitter = static_cast<QSplitter*>(canvas.widget());
    // The two names look at it from different sides: a horizontal split has a horizontal dividing
    // line, which stacks the panes, and Qt calls that stacking vertical.
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), line.widget());  // child order: the line above the list
    EXPECT_EQ(splitter->widget(1), list.widget());
    // The sizes leave out the splitter's handle, so the shares are taken from the sum of the panes
    // and not from the frame's height. Two points of tolerance allow for whole pixels.
    QList<int> sizes = splitter->sizes();
    int total = sizes[0] + sizes[1];
    EXPECT_NEAR(sizes[0] * 100.0 / total, 10.0, 2.0);
    EXPECT_NEAR(sizes[1] * 100.0 / total, 90.0, 2.0);
    EXPECT_EQ(canvas.splitWindowPercentage(&list), 90u);
    frame.close();
    ICurrentApplication::current().processMessages();
}

TEST(Icons, AFrameWithTheIconStyleShowsItsIconResource)
{
    // Called for its effect: the layer makes the application here, before the image work and the
    // frame.
    IWindow::desktopWindow();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // The picture is encoded to PNG in memory and registered under the id the frame is then made
    // with. It has to be there before the frame, which looks for its icon while being built.
    IResources::addIcon(7000, std::vector<unsigned char>(png.begin(), png.end()));
    IFrameWindow frame(IResourceId(7000), nullptr, nullptr, IRectangle(0, 0, 100, 100),
                       IFrameWindow::defaultStyle() | IFrameWindow::minimizedIcon);
    EXPECT_FALSE(frame.widget()->windowIcon().isNull());
}

}  // namespace

namespace {

TEST(EntryField, TheLimitCountsTheBytesTheProgramReads)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 150),
                       IFrameWindow::defaultStyle(), "Limits");
    IEntryField entry(504, &frame, &frame, IRectangle(10, 140, 330, 160));
    // The limit is in bytes of UTF-8, but a letter is never cut in half. Three letters of two
    // bytes need 6, so at a limit of 5 two of them stay, using 4 bytes.
    entry.setLimit(5);
    entry.setText("\xC3\xA4\xC3\xA4\xC3\xA4");  // three two-byte letters
    EXPECT_EQ(entry.text(), IString("\xC3\xA4\xC3\xA4"));
    entry.setText("");
    frame.show();
    entry.setFocus();
    auto* line = static_cast<QLineEdit*>(entry.widget());
    for (int i = 0; i < 4; ++i) {
        // The letter travels in the event's text, and the key code is 0. Four such keys are sent,
        // but only the first two fit.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
        QApplication::sendEvent(line, &key);
    }
    EXPECT_EQ(entry.text().size(), 4u);  // the third would make six bytes
    // One of the five bytes is still free: too little for another two-byte letter, enough for this
    // one.
    QKeyEvent ascii(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(line, &ascii);
    // The literal is split because a hex escape takes in every hex digit that follows, and "a" is
    // one.
    EXPECT_EQ(entry.text(), IString("\xC3\xA9\xC3\xA9"
                                    "a"));
    // Lowering the limit also shortens text already in the field, here from 5 bytes to the first
    // letter's 2.
    entry.setLimit(2);
    EXPECT_EQ(entry.text(), IString("\xC3\xA9"));
    frame.close();
    ICurrentApplication::current().processMessages();
}

}  // namespace
