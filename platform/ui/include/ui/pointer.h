#pragma once
// The desktop's mouse pointer. There is one pointer for the whole desktop and no
// nesting: setting the arrow ends any number of earlier waits.

#include "ui/base.h"
#include "ui/export.h"

// System pointer ids, as on the original desktop.
inline constexpr unsigned long SPTR_ARROW = 1;
inline constexpr unsigned long SPTR_TEXT = 2;
inline constexpr unsigned long SPTR_WAIT = 3;

class KOBEL_UI_API IPointer : public IBase {
public:
    // Sets the pointer to a system pointer (SPTR_ARROW, SPTR_WAIT, SPTR_TEXT).
    // Returns false, changing nothing, for any other id.
    static Boolean setSystemPointer(unsigned long systemPointerId);
    // The system pointer now shown (SPTR_ARROW when nothing else was set).
    static unsigned long systemPointer();
};
