// The mouse pointer: the system pointers (arrow, wait, text) as Qt's override cursor.
#include "ui/pointer.h"

#include <QCursor>
#include <QGuiApplication>

#include "qt_application.h"

namespace {

Qt::CursorShape shapeOf(unsigned long id)
{
    return id == SPTR_WAIT ? Qt::WaitCursor : id == SPTR_TEXT ? Qt::IBeamCursor : Qt::ArrowCursor;
}

// The pointer last set, as the desktop shows it.
unsigned long currentPointer = SPTR_ARROW;

}  // namespace

IBase::Boolean IPointer::setSystemPointer(unsigned long id)
{
    if (id != SPTR_ARROW && id != SPTR_WAIT && id != SPTR_TEXT) return false;
    kobel::ui::ensureQtApplication();
    // One pointer for the desktop, no nesting: Qt's override stack is kept at one
    // entry at most, and the arrow clears it whatever came before.
    if (id == SPTR_ARROW) {
        while (QGuiApplication::overrideCursor() != nullptr)
            QGuiApplication::restoreOverrideCursor();
    } else if (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(id)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(id)));
    }
    currentPointer = id;
    return true;
}

unsigned long IPointer::systemPointer()
{
    return currentPointer;
}
