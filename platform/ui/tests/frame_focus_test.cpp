// What a frame does for its client and on the process's termination signals.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "ui/ui.h"

namespace {

// The focus a frame gets goes on to its client, so that a list takes the arrow keys
// without a click first.
TEST(FrameFocus, GoesToTheClient)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Focus");
    ICnrCtl list(4099, &frame, &frame);
    frame.setClient(&list);
    frame.show();
    frame.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.widget()));
    frame.setFocus();
    EXPECT_TRUE(list.hasFocus());
    frame.setClient(nullptr);
    frame.hide();
}

class CloseRecorder : public ICommandHandler {
public:
    int systemCloses = 0;

protected:
    Boolean command(ICommandEvent&) override { return false; }
    Boolean systemCommand(ICommandEvent& event) override
    {
        if (event.commandId() == SC_CLOSE) ++systemCloses;
        return false;
    }
};

// SIGTERM, SIGINT and SIGHUP close the frame as its system menu's Close does, in the
// message loop.
TEST(TerminationSignals, CloseTheFrameAsItsSystemMenuDoes)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                           IFrameWindow::defaultStyle(), "Signals");
        CloseRecorder recorder;
        recorder.handleEventsFor(&frame);
        frame.show();
        ICurrentApplication::current().closeOnTerminationSignals(&frame);
        std::raise(signal);
        for (int round = 0; round < 20 && !frame.isClosed(); ++round)
            ICurrentApplication::current().processMessages();
        EXPECT_TRUE(frame.isClosed()) << signal;
        EXPECT_EQ(recorder.systemCloses, 1) << signal;
        ICurrentApplication::current().closeOnTerminationSignals(nullptr);
    }
}

// Raises a termination signal inside the first modal run and waits until its frame has
// closed; later runs and boxes must not reach it.
class SignallingDriver : public IModalDriver {
public:
    int runs = 0;
    int boxes = 0;
    bool closedBySignal = false;
    void runModal(IFrameWindow& window) override
    {
        if (runs++ > 0) return;
        std::raise(SIGTERM);
        for (int round = 0; round < 20 && !window.isClosed(); ++round)
            ICurrentApplication::current().processMessages();
        closedBySignal = window.isClosed();
    }
    IMessageBox::Response answerMessageBox(const IMessageBoxRecord&) override
    {
        ++boxes;
        return IMessageBox::yes;
    }
};

// A termination signal during a modal run ends the run as the window's Close would; the
// runs and boxes that follow end at once, as their close or Cancel would (a Yes/No box
// says No); the main frame closes once the code that ran them has gone on.
TEST(TerminationSignals, EndModalRunsFirstThenCloseTheMainFrame)
{
    IFrameWindow main(1, nullptr, nullptr, IRectangle(0, 0, 300, 200), IFrameWindow::defaultStyle(),
                      "Main");
    CloseRecorder mainCloses;
    mainCloses.handleEventsFor(&main);
    main.show();
    ICurrentApplication::current().closeOnTerminationSignals(&main);
    SignallingDriver driver;
    IModalDriverScope scope(driver);
    IFrameWindow dialog(2, nullptr, &main, IRectangle(0, 0, 200, 100), IFrameWindow::defaultStyle(),
                        "Dialog");
    CloseRecorder dialogCloses;
    dialogCloses.handleEventsFor(&dialog);
    EXPECT_EQ(dialog.showModally(), 0u);
    EXPECT_TRUE(driver.closedBySignal);
    EXPECT_EQ(dialogCloses.systemCloses, 1);
    EXPECT_FALSE(main.isClosed());  // not while the code that ran the dialog goes on
    IFrameWindow next(3, nullptr, &main, IRectangle(0, 0, 200, 100), IFrameWindow::defaultStyle(),
                      "Next");
    EXPECT_EQ(next.showModally(), 0u);
    EXPECT_TRUE(next.isClosed());
    EXPECT_FALSE(next.isVisible());
    EXPECT_EQ(IMessageBox(&main).show("Sure?", MB_YESNO | MB_DEFBUTTON1), IMessageBox::no);
    EXPECT_EQ(IMessageBox(&main).show("Go on?", MB_OKCANCEL), IMessageBox::cancel);
    EXPECT_EQ(driver.runs, 1);
    EXPECT_EQ(driver.boxes, 0);
    for (int round = 0; round < 50 && !main.isClosed(); ++round) {
        ICurrentApplication::current().processMessages();
        QTest::qWait(5);
    }
    EXPECT_TRUE(main.isClosed());
    EXPECT_EQ(mainCloses.systemCloses, 1);
    ICurrentApplication::current().closeOnTerminationSignals(nullptr);
}

// Without a driver the real loops end: a modal frame's and a message box's inside it.
TEST(TerminationSignals, EndRealModalLoops)
{
    IFrameWindow main(1, nullptr, nullptr, IRectangle(0, 0, 300, 200), IFrameWindow::defaultStyle(),
                      "Main");
    main.show();
    ICurrentApplication::current().closeOnTerminationSignals(&main);
    ASSERT_EQ(IModalSeam::driver(), nullptr);
    IFrameWindow dialog(2, nullptr, &main, IRectangle(0, 0, 200, 100), IFrameWindow::defaultStyle(),
                        "Dialog");
    IMessageBox::Response answer = IMessageBox::ok;
    bool boxShown = false;
    QTimer::singleShot(20, dialog.widget(), [&] {
        QTimer::singleShot(20, [&] {
            boxShown = QApplication::activeModalWidget() != nullptr &&
                       QApplication::activeModalWidget() != dialog.widget();
            std::raise(SIGHUP);
        });
        answer = IMessageBox(&dialog).show("Replace it?", MB_YESNO | MB_DEFBUTTON1);
    });
    // Should the loops not end, the test ends them itself and fails.
    bool stuck = false;
    QTimer::singleShot(3000, dialog.widget(), [&] {
        stuck = true;
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
        QTimer::singleShot(100, dialog.widget(), [&] { dialog.dismiss(1); });
    });
    EXPECT_EQ(dialog.showModally(), 0u);
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(answer, IMessageBox::no);
    for (int round = 0; round < 50 && !main.isClosed(); ++round) {
        ICurrentApplication::current().processMessages();
        QTest::qWait(5);
    }
    EXPECT_TRUE(main.isClosed());
    ICurrentApplication::current().closeOnTerminationSignals(nullptr);
}

}  // namespace
