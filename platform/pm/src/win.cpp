// The window functions as a thin shell over the window layer's IWindow.
#include "pm/win.h"

#include "ui/geometry.h"
#include "ui/window.h"

namespace {

// The one anchor block of the one user-interface thread.
constexpr HAB kMainThreadAnchorBlock = 1;

// A zero handle gives null without a lookup, so callers need only one null check.
IWindow* windowOf(HWND hwnd)
{
    return hwnd ? IWindow::windowWithHandle(IWindowHandle(hwnd)) : nullptr;
}

HWND handleOf(const IWindow* window)
{
    return window ? static_cast<HWND>(window->handle().asUnsigned()) : NULLHANDLE;
}

bool isSystemPointer(LONG id)
{
    return id == LONG(SPTR_ARROW) || id == LONG(SPTR_TEXT) || id == LONG(SPTR_WAIT);
}

}  // namespace

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL)
{
    // The id itself serves as the handle, which is why WinSetPointer can pass its argument
    // straight to the window layer. Nothing is allocated, so there is nothing to release.
    return isSystemPointer(id) ? HPOINTER(id) : NULLHANDLE;
}

BOOL WinSetPointer(HWND, HPOINTER pointer)
{
    return IPointer::setSystemPointer(pointer) ? TRUE : FALSE;
}

HWND WinQueryWindow(HWND hwnd, LONG relation)
{
    IWindow* window = windowOf(hwnd);
    if (!window) return NULLHANDLE;
    return relation == QW_OWNER ? handleOf(window->owner()) : NULLHANDLE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* position)
{
    // A null record is refused before the zeroing below, which in turn comes before the lookup so
    // that a failed lookup leaves no stale values.
    if (!position) return FALSE;
    *position = SWP{};
    IWindow* window = windowOf(hwnd);
    if (!window) return FALSE;
    IRectangle rect = window->rect();
    *position =
        SWP{LONG(rect.minX()), LONG(rect.minY()), LONG(rect.width()), LONG(rect.height()), hwnd};
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags)
{
    IWindow* window = windowOf(hwnd);
    // The desktop can be queried but not moved, sized or raised.
    if (!window || window == IWindow::desktopWindow()) return FALSE;
    // Whatever the flags leave out keeps its current value, so a single moveSizeTo serves all
    // cases. With SWP_MOVE alone and (290, 195), a 300 by 250 window keeps that size and cx and cy
    // are ignored.
    ISize size = flags & SWP_SIZE ? ISize(cx, cy) : window->size();
    IPoint origin = flags & SWP_MOVE ? IPoint(x, y) : window->position();
    if (flags & (SWP_SIZE | SWP_MOVE)) window->moveSizeTo(IRectangle(origin, size));
    // Any insertBehind other than HWND_TOP leaves the stacking order alone, and the call still
    // returns TRUE.
    if ((flags & SWP_ZORDER) && insertBehind == HWND_TOP) window->positionOnTop();
    return TRUE;
}

LONG WinQuerySysValue(HWND, LONG index)
{
    ISize screen = IWindow::desktopWindow()->size();
    switch (index) {
        case SV_CXFULLSCREEN:
            return LONG(screen.width());
        case SV_CYFULLSCREEN:
            return LONG(screen.height());
        default:
            return 0;
    }
}

ULONG WinMessageBox(HWND, HWND owner, PCSZ text, PCSZ title, ULONG, ULONG style)
{
    // HWND_DESKTOP is a real handle value, so it is turned into "no owner" before the lookup could
    // find the desktop window.
    IWindow* ownerWindow = owner == HWND_DESKTOP ? nullptr : windowOf(owner);
    IMessageBox box(ownerWindow);
    // Only a null title is left to the box; an empty string is still set as the title.
    if (title) box.setTitle(title);
    return ULONG(box.show(text ? text : "", style));
}

HAB WinQueryAnchorBlock(HWND hwnd)
{
    return windowOf(hwnd) ? kMainThreadAnchorBlock : NULLHANDLE;
}
