#pragma once
// What every IWindow keeps behind its public face.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "ui/window.h"

struct IWindow::Data {
    QPointer<QWidget> widget;  // null for the desktop, or once Qt has deleted the widget
    unsigned long id = 0;
    IWindow* parent = nullptr;
    IWindow* owner = nullptr;
    IWindowHandle handle;
    std::vector<IHandler*> handlers;  // in the order attached
    IRectangle rect;                  // as requested, in the parent's coordinates
    bool placed = false;              // a rectangle of its own, kept when the parent resizes
    bool updatesEnabled = true;
    std::unique_ptr<QObject> keeper;  // re-places the widget when the parent area resizes
};

namespace kobel::ui {

// Every live window of the process by handle value.
const std::map<unsigned long, IWindow*>& liveWindows();

}  // namespace kobel::ui

// Converts between the layer's rectangles (lower-left origin) and Qt's.
class IWindowGeometry {
public:
    // The rectangle in Qt coordinates of the area that holds the window.
    static QRect toQt(const IRectangle& rectangle, int areaHeight);
    static IRectangle fromQt(const QRect& rectangle, int areaHeight);
    // The height of what the window's coordinates are relative to: the screen for
    // top-level windows, the parent's child area otherwise.
    static int areaHeight(const IWindow& window);
    static void apply(IWindow& window);
    static QWidget* childAreaOf(const IWindow& window) { return window.childArea(); }
    static IWindow::Data& data(const IWindow& window) { return *window.data_; }
};
