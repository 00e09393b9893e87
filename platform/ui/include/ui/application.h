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

private:
    ICurrentApplication() = default;
};
