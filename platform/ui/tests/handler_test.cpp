// Events reach the handler attached last first; the handled flag stops them.
#include <gtest/gtest.h>

#include <vector>

#include "ui/ui.h"

namespace {

// Several recorders can share one log by reference, so the order of the names in it is the order
// of delivery. The log must outlive them, which is why the tests declare it first.
class Recorder : public ICommandHandler {
public:
    Recorder(std::vector<int>& log, int name, bool handles)
        : log_(log), name_(name), handles_(handles)
    {
    }
    unsigned short lastId = 0;
    unsigned short lastSource = 0;
    IWindow* lastWindow = nullptr;

protected:
    // Logs the call before returning, even when it does not claim the event. The log thus shows
    // who was asked, and the returned flag decides whether handlers attached earlier are asked as
    // well.
    Boolean command(ICommandEvent& event) override
    {
        log_.push_back(name_);
        lastId = event.commandId();
        lastSource = event.source();
        lastWindow = event.window();
        return handles_;
    }

private:
    std::vector<int>& log_;
    int name_;
    bool handles_;
};

IFrameWindow::Style plain()
{
    return IFrameWindow::defaultStyle();
}

TEST(Handlers, LastAttachedRunsFirstAndHandledStops)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Handlers");
    std::vector<int> log;
    Recorder first(log, 1, false), second(log, 2, true);
    first.handleEventsFor(&frame);
    second.handleEventsFor(&frame);
    EXPECT_TRUE(frame.sendCommand(42));
    // The second recorder is asked first and returns true, so 1 does not appear.
    EXPECT_EQ(log, std::vector<int>({2}));
    // A disabled handler stays attached but is passed over. The event now reaches the first
    // recorder, which logs it and returns false, and that is what sendCommand reports.
    second.disable();
    EXPECT_FALSE(frame.sendCommand(43));
    EXPECT_EQ(log, std::vector<int>({2, 1}));
    EXPECT_EQ(first.lastId, 43);
    EXPECT_EQ(first.lastWindow, &frame);
}

TEST(Handlers, CommandIdIsTheLowHalfOfTheFirstParameter)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Ids");
    std::vector<int> log;
    Recorder handler(log, 1, true);
    handler.handleEventsFor(&frame);
    // The parameter packs two halves: 0x0007 above and 0x0002 below. Only the lower one is the
    // command id, so the handler must see 2 and not 0x00070002.
    IEvent event(&frame, WM_COMMAND, IEventParameter(0x00070002ul),
                 IEventParameter(CMDSRC_MENU, 0));
    EXPECT_TRUE(frame.dispatch(event));
    EXPECT_EQ(handler.lastId, 2);
    EXPECT_EQ(handler.lastSource, CMDSRC_MENU);
}

TEST(Handlers, SystemCommandsAndOtherEventsAreNotHandledByDefault)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Sys");
    std::vector<int> log;
    Recorder handler(log, 1, true);
    handler.handleEventsFor(&frame);
    // The recorder claims whatever reaches command(), so a false result together with an empty log
    // shows that neither event was passed to it as a command.
    IEvent system(&frame, WM_SYSCOMMAND, IEventParameter(SC_CLOSE));
    EXPECT_FALSE(frame.dispatch(system));
    IEvent close(&frame, WM_CLOSE);
    EXPECT_FALSE(frame.dispatch(close));
    EXPECT_TRUE(log.empty());
}

TEST(Handlers, DetachAndDestructionEndDelivery)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Detach");
    std::vector<int> log;
    Recorder kept(log, 1, true);
    kept.handleEventsFor(&frame);
    {
        // Attached last, it would be asked first and log 2. Its destructor must take it off the
        // frame, or the next command would call a destroyed object.
        Recorder shortLived(log, 2, true);
        shortLived.handleEventsFor(&frame);
    }
    EXPECT_TRUE(frame.sendCommand(5));
    kept.stopHandlingEventsFor(&frame);
    EXPECT_FALSE(frame.sendCommand(6));
    // Only command 5 was logged, and by the recorder that was still attached then.
    EXPECT_EQ(log, std::vector<int>({1}));
}

TEST(Handlers, AHandlerOutlivesItsWindow)
{
    std::vector<int> log;
    // Declared before the frames and so destroyed after them: when its destructor runs, none of
    // the windows it was attached to exists any more.
    Recorder handler(log, 1, true);
    IFrameWindow stays(2, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Stays");
    {
        IFrameWindow gone(1, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Gone");
        // One handler may serve several windows at once; lastWindow tells which of them an event
        // came from.
        handler.handleEventsFor(&gone);
        handler.handleEventsFor(&stays);
    }
    // It still serves the window that stays and takes on new ones; its own end later
    // detaches it from those without touching the window that went.
    EXPECT_TRUE(stays.sendCommand(7));
    EXPECT_EQ(handler.lastWindow, &stays);
    IFrameWindow later(3, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Later");
    handler.handleEventsFor(&later);
    EXPECT_TRUE(later.sendCommand(8));
    EXPECT_EQ(handler.lastWindow, &later);
    EXPECT_EQ(handler.lastId, 8);
    EXPECT_EQ(log, std::vector<int>({1, 1}));
}

TEST(Handlers, PostedCommandsArriveThroughTheLoop)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 100, 100), plain(), "Posted");
    std::vector<int> log;
    Recorder handler(log, 1, true);
    handler.handleEventsFor(&frame);
    // Posting only queues the command, unlike sendCommand, which returns after the handlers have
    // run. The log therefore stays empty until processMessages delivers what is waiting.
    frame.postCommand(9);
    EXPECT_TRUE(log.empty());
    ICurrentApplication::current().processMessages();
    EXPECT_EQ(handler.lastId, 9);
}

TEST(PushButton, PressSendsItsIdToTheOwner)
{
    IFrameWindow frame(1, nullptr, nullptr, IRectangle(0, 0, 200, 100), plain(), "Button");
    IPushButton ok(1, &frame, &frame, IRectangle(10, 10, 60, 40));
    ok.setText("~OK");
    ok.enableDefault();
    std::vector<int> log;
    Recorder handler(log, 1, true);
    handler.handleEventsFor(&frame);
    // The command goes to the button's owner, the third constructor argument, with the button's
    // own id as command id. That is why the handler is attached to the frame.
    ok.click();
    EXPECT_EQ(handler.lastId, 1);
    EXPECT_EQ(handler.lastSource, CMDSRC_PUSHBUTTON);
    EXPECT_TRUE(ok.isDefault());
    // The mnemonic is read back with the tilde it was set with, not in Qt's ampersand form.
    EXPECT_EQ(ok.text(), IString("~OK"));
}

}  // namespace
