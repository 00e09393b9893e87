// What a frame does for its client and on the process's termination signals.
#include <gtest/gtest.h>

#include <QTest>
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

}  // namespace
