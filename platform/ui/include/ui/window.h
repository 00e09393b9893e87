#pragma once
// IWindow: the base of every window of the layer (frames, controls, canvases) and
// the desktop itself. Geometry is in the desktop's convention (ui/geometry.h):
// position() is the lower-left corner relative to the parent window, for a
// top-level window relative to the screen's lower-left corner.

#include <memory>
#include <vector>

#include "ui/base.h"
#include "ui/color.h"
#include "ui/export.h"
#include "ui/geometry.h"
#include "ui/string.h"

class QWidget;
class IHandler;
class IEvent;

// A window's handle: a number that stays unique for the window's life and can be
// turned back into the window (IWindow::windowWithHandle). 0 is no window and 1
// the desktop, as HWND_DESKTOP is on the original desktop.
class IWindowHandle : public IBase {
public:
    static constexpr unsigned long desktopValue = 1;

    constexpr IWindowHandle() = default;
    constexpr explicit IWindowHandle(unsigned long value) : value_(value) {}
    constexpr unsigned long asUnsigned() const { return value_; }
    constexpr bool isValid() const { return value_ != 0; }
    friend constexpr bool operator==(const IWindowHandle& a, const IWindowHandle& b)
    {
        return a.value_ == b.value_;
    }

private:
    unsigned long value_ = 0;
};

class KOBEL_UI_API IWindow : public IBase {
public:
    IWindow(const IWindow&) = delete;
    IWindow& operator=(const IWindow&) = delete;
    virtual ~IWindow();

    // The desktop: parent of every frame, as large as the screen; never destroyed.
    static IWindow* desktopWindow();
    // The window with this handle, or null when it no longer exists.
    static IWindow* windowWithHandle(const IWindowHandle& handle);
    // The child (or grandchild) of parent with this window id, or null.
    static IWindow* windowWithId(unsigned long id, const IWindow* parent);

    IWindowHandle handle() const;
    unsigned long id() const;
    IWindow* parent() const;
    // The owner: where a control sends its commands and what a frame stays above.
    IWindow* owner() const;
    IWindow& setOwner(IWindow* owner);

    IPoint position() const;
    ISize size() const;
    IRectangle rect() const;
    virtual IWindow& moveTo(const IPoint& lowerLeft);
    virtual IWindow& sizeTo(const ISize& size);
    virtual IWindow& moveSizeTo(const IRectangle& rectangle);
    // Brings the window to the top of its siblings' z-order.
    IWindow& positionOnTop();

    virtual IWindow& show(Boolean visible = true);
    IWindow& hide();
    Boolean isVisible() const;
    IWindow& setFocus();
    Boolean hasFocus() const;
    IWindow& enable(Boolean enabled = true);
    IWindow& disable();
    Boolean isEnabled() const;

    // The colour the window's background is filled with (a frame's dialog
    // background, say, which its static texts take over).
    IColor backgroundColor() const;
    IWindow& setBackgroundColor(const IColor& color);

    // Updating off: the window is not drawn until updating is turned on again.
    IWindow& enableUpdate(Boolean enabled = true);
    IWindow& disableUpdate();
    Boolean isUpdateEnabled() const;
    // Invalidates the window; with immediate true it is drawn at once.
    virtual IWindow& refresh(Boolean immediate = false);

    // Hands an event to the window's handlers, the one attached last first, and
    // then to the window's default processing. Returns the handled flag.
    Boolean dispatch(IEvent& event);
    // Sends WM_COMMAND with this command id (and CMDSRC_ source) to the window and
    // returns the handled flag.
    Boolean sendCommand(unsigned long commandId, unsigned short source = 0);
    // Posts WM_COMMAND to the window: the message loop delivers it later.
    void postCommand(unsigned long commandId, unsigned short source = 0);

    // The Qt widget behind the window; for the layer's own code and its tests.
    QWidget* widget() const;

protected:
    // Creates the desktop stand-in (no widget).
    IWindow();
    // Takes over a widget made by the subclass. parent null means the desktop;
    // an empty rectangle leaves the placement to the parent (a frame's client).
    IWindow(QWidget* widget, unsigned long id, IWindow* parent, IWindow* owner,
            const IRectangle& rectangle);

    // What a subclass does with an event no handler took; the default takes none.
    virtual Boolean defaultProcessing(IEvent& event);
    // The widget that holds this window's children (a frame's canvas below its menu bar).
    virtual QWidget* childArea() const;
    // Takes a new child window in: by default its widget goes into childArea() at
    // the child's rectangle.
    virtual void adoptChild(IWindow& child);
    // The rectangle the window was created with or last moved to, in its parent's coordinates.
    IRectangle requestedRect() const;

private:
    friend class IHandler;
    friend class IWindowGeometry;
    struct Data;
    std::unique_ptr<Data> data_;
};
