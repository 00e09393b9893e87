// Handlers: the objects attached to windows that take their events, and the command
// handler that sorts WM_COMMAND, WM_SYSCOMMAND and WM_HELP out of them.
#include "ui/handler.h"

#include <algorithm>

#include "ui/window.h"
#include "window_data.h"

// The link is kept on both sides: the window's data lists its handlers, and windows_ lists the
// windows. A dying handler takes itself off each window's list, or the window would keep a
// dangling pointer.
IHandler::~IHandler()
{
    // The loop walks a copy because each call ends in forget(), which erases from windows_.
    for (IWindow* window : std::vector<IWindow*>(windows_)) stopHandlingEventsFor(window);
}

IHandler& IHandler::handleEventsFor(IWindow* window)
{
    if (window == nullptr) return *this;
    auto& handlers = IWindowGeometry::data(*window).handlers;
    // A second attach to the same window changes nothing, so one detach is enough to undo both.
    if (std::find(handlers.begin(), handlers.end(), this) == handlers.end()) {
        handlers.push_back(this);
        windows_.push_back(window);
    }
    return *this;
}

IHandler& IHandler::stopHandlingEventsFor(IWindow* window)
{
    if (window == nullptr) return *this;
    auto& handlers = IWindowGeometry::data(*window).handlers;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), this), handlers.end());
    forget(window);
    return *this;
}

void IHandler::forget(IWindow* window)
{
    // A window not in windows_ was never attached or is already forgotten, so its data is left
    // alone.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return;
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    auto& handlers = IWindowGeometry::data(*window).handlers;
    handlers.erase(std::remove(handlers.begin(), handlers.end(), this), handlers.end());
}

IHandler& IHandler::enable(Boolean enabled)
{
    enabled_ = enabled;
    return *this;
}

IHandler& IHandler::disable()
{
    return enable(false);
}

// True means the event was taken: IFrameWindow::systemClose() keeps the frame open when SC_CLOSE
// is answered so.
IBase::Boolean ICommandHandler::dispatchHandlerEvent(IEvent& event)
{
    if (event.eventId() == WM_COMMAND) {
        ICommandEvent command(event);
        return this->command(command);
    }
    if (event.eventId() == WM_SYSCOMMAND) {
        ICommandEvent command(event);
        return systemCommand(command);
    }
    return false;
}

IBase::Boolean ICommandHandler::systemCommand(ICommandEvent&)
{
    return false;
}
