// The checkbook program: prepares the process, builds the main window, runs the
// message loop until the window is closed and destroys the window, which remembers the
// open checkbook for the next start.
#include "checkbook_window.h"
#include "pm/win.h"
#include "program_state.h"
#include "resources.h"
#include "ui/application.h"

int main(int argc, char** argv)
{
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
