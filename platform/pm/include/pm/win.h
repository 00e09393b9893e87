#pragma once
// The Presentation Manager window, pointer, system-value and message-box calls, on the
// window layer.  A window is named by its handle value (IWindow::handle()); the desktop
// is HWND_DESKTOP.  Coordinates are the desktop's: origin at the lower left, y upward,
// relative to the window's parent (the screen for a frame).

#include "pm/os2def.h"
#include "ui/message_box.h"  // MB_* styles and MBID_* results
#include "ui/pointer.h"      // SPTR_* system pointers

typedef LHANDLE HPOINTER;

inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_TOP = 3;

// WinQueryWindow relation.
inline constexpr LONG QW_OWNER = 4;

// WinQuerySysValue indexes.
inline constexpr LONG SV_CXFULLSCREEN = 36;
inline constexpr LONG SV_CYFULLSCREEN = 37;

// WinSetWindowPos flags.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;

// A window's position and size, as WinQueryWindowPos reports them.
struct SWP {
    LONG x;  // lower-left corner in the parent
    LONG y;
    LONG cx;  // width
    LONG cy;  // height
    HWND hwnd;
};

// The system pointer `id` (SPTR_*) as a pointer handle; NULLHANDLE for an unknown id.
// System pointers are never copied, so `copy` changes nothing.
HPOINTER WinQuerySysPointer(HWND desktop, LONG id, BOOL copy);
// Makes `pointer` the desktop's mouse pointer.  One pointer for the whole desktop, no
// nesting: the arrow set once ends any number of earlier waits.
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);

// The owner (QW_OWNER) of a window; NULLHANDLE when it has none, the window does not
// exist or the relation is another.
HWND WinQueryWindow(HWND window, LONG relation);
// The window's position and size; FALSE (the record zeroed) when it does not exist.
BOOL WinQueryWindowPos(HWND window, SWP* position);
// Moves (SWP_MOVE), sizes (SWP_SIZE) and, with HWND_TOP and SWP_ZORDER, raises a window.
BOOL WinSetWindowPos(HWND window, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
// SV_CXFULLSCREEN, SV_CYFULLSCREEN: the screen's width and height; 0 for other indexes.
LONG WinQuerySysValue(HWND desktop, LONG index);

// Shows an application-modal message box owned by `owner` (HWND_DESKTOP or NULLHANDLE for
// none) and returns the MBID_* of the button that closed it.  A null title shows the
// owner's title.  `parent` and `id` are accepted for the callers' sake and not used.
ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ title, ULONG id, ULONG style);

// The anchor block of the thread that owns the window: non-null for every existing window.
HAB WinQueryAnchorBlock(HWND window);
