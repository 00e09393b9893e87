// beginWaitCursor and endWaitCursor: the desktop's one pointer, without nesting.
#include "c_boundary.h"
#include "pm/win.h"
#include "rnqent.h"

namespace {

BOOL setSystemPointer(LONG id)
{
    return rnqent::withoutExceptions<BOOL>(FALSE, [id] {
        return WinSetPointer(HWND_DESKTOP, WinQuerySysPointer(HWND_DESKTOP, id, FALSE));
    });
}

}  // namespace

BOOL beginWaitCursor(void)
{
    return setSystemPointer(LONG(SPTR_WAIT));
}

BOOL endWaitCursor(void)
{
    return setSystemPointer(LONG(SPTR_ARROW));
}
