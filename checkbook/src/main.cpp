// The checkbook program: prepares the process, builds the main window, runs the
// message loop until the window is closed and destroys the window, which remembers the
// open checkbook for the next start.
#include <cstdio>
#include <cstdlib>

#include "checkbook_window.h"
#include "pm/win.h"
#include "program_state.h"
#include "resources.h"
#include "ui/application.h"

namespace {

// Whether the program has a desktop to show its windows on: an X or Wayland display,
// or a Qt platform the user chose (QT_QPA_PLATFORM, which may need neither).
bool hasDesktop()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!hasDesktop()) {
        std::fputs(
            "kobel: the program needs a graphical desktop session "
            "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
            stderr);
        return 1;
    }
    checkbook::ensureTmp(argc > 0 && argv[0] != nullptr ? argv[0] : "kobel");
    currentCheckbook = NO_CHECKBOOK;
    programProfilePath = checkbook::defaultProgramProfilePath();
    checkbook::registerResources();
    {
        CheckbookWindow window(checkbook::kMainWindowId);
        mainFrameHandle = window.handle();
        anchorBlock = WinQueryAnchorBlock(HWND(mainFrameHandle.asUnsigned()));
        ICurrentApplication& application = ICurrentApplication::current();
        application.closeOnTerminationSignals(&window);
        application.run();
        application.closeOnTerminationSignals(nullptr);
    }
    return 0;
}
