#pragma once
// ICurrentApplication: the program's message loop. run() returns once the last
// visible frame window has been closed, or when exit() is called.

#include "ui/base.h"
#include "ui/export.h"

class KOBEL_UI_API ICurrentApplication : public IBase {
public:
    static ICurrentApplication& current();

    // Runs the message loop on the calling (main) thread.
    void run();
    // Ends the running loop (WM_QUIT); without a running loop it does nothing.
    void exit();
    Boolean isRunning() const;
    // Delivers the events and posted messages waiting now, without blocking.
    void processMessages();
    // From now on SIGTERM, SIGINT and SIGHUP close this frame (window id), as its system
    // menu's Close does, in the message loop; null stops that. A program so ends
    // through its usual shut-down when the session ends or the terminal goes.
    void closeOnTerminationSignals(class IFrameWindow* frame);

private:
    ICurrentApplication() = default;
};
