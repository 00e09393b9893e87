// Empty native titles: under X the title properties are written empty after Qt has
// written its fallback; elsewhere Qt's title stands.
#include "native_title.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#if KOBEL_UI_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

#if KOBEL_UI_XCB
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist. This waits for the reply,
    // which is null on failure and then gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // The caller owns an xcb reply and must free it; freeing null does nothing.
    std::free(reply);
    return atom;
}
#endif

void clearNativeTitle(QWidget& widget)
{
#if KOBEL_UI_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // On a platform other than X11 the interface is null and Qt's title stands.
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    const auto window = xcb_window_t(widget.winId());
    const xcb_atom_t utf8 = atomNamed(connection, "UTF8_STRING");
    const xcb_atom_t netName = atomNamed(connection, "_NET_WM_NAME");
    // Replacing with zero elements leaves the property present but empty. Both names are written,
    // since window managers may prefer _NET_WM_NAME to WM_NAME.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, "");
    if (utf8 != XCB_ATOM_NONE && netName != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netName, utf8, 8, 0, "");
    // xcb buffers requests, so without the flush the change could wait for later traffic.
    xcb_flush(connection);
#else
    (void)widget;
#endif
}

// Watches one window and is its child, so Qt deletes it with the window.
class EmptyTitleKeeper : public QObject {
public:
    explicit EmptyTitleKeeper(QWidget& window) : QObject(&window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        auto* window = qobject_cast<QWidget*>(watched);
        // Both events matter: Show covers a title empty from the start, WindowTitleChange one
        // emptied later.
        if (window && (type == QEvent::Show || type == QEvent::WindowTitleChange) &&
            window->isWindow() && window->windowTitle().isEmpty()) {
            // Qt writes the native title after these events: clear it once Qt is done.
            QPointer<QWidget> target(window);
            // By the time the queued call runs, the window may be gone or have a real title, so
            // everything is checked again. The WA_WState_Created test also keeps winId() from
            // creating a native window just for this.
            QMetaObject::invokeMethod(
                this,
                [target] {
                    if (target && target->windowTitle().isEmpty() &&
                        target->testAttribute(Qt::WA_WState_Created))
                        clearNativeTitle(*target);
                },
                Qt::QueuedConnection);
        }
        // The event is only observed; the window still receives it.
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

namespace kobel::ui {

void keepEmptyTitleEmpty(QWidget& window)
{
    // Must be installed before the window is shown to catch its first Show event, as runQtBox()
    // does ahead of exec().
    window.installEventFilter(new EmptyTitleKeeper(window));
}

}  // namespace kobel::ui
