// IWindow: the registry of live windows by handle, geometry in the desktop's
// lower-left convention, visibility, focus, updating and event dispatch to handlers.
#include "ui/window.h"

#include <QEvent>
#include <QMetaObject>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <map>

#include "qt_application.h"
#include "ui/exception.h"
#include "ui/handler.h"
#include "window_data.h"

namespace {

// The live windows by handle value. Handles are never reused within a run. Neither
// is ever destroyed: windows of static objects may outlive main().
std::map<unsigned long, IWindow*>& registry()
{
    static auto* windows = new std::map<unsigned long, IWindow*>();
    return *windows;
}

unsigned long nextHandle = 0x10000;

// Keeps a child's lower-left offsets when its parent's area changes height, as the
// original desktop's coordinates do.
class GeometryKeeper : public QObject {
public:
    explicit GeometryKeeper(IWindow& window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the parent's area. Qt has set the new size before it sends the event,
        // so apply() already reads the new height.
        if (event->type() == QEvent::Resize) IWindowGeometry::apply(window_);
        return QObject::eventFilter(watched, event);
    }

private:
    IWindow& window_;
};

// Children with a rectangle of their own follow their parent area's resizes.
void keepPlacement(IWindow& window)
{
    auto& d = IWindowGeometry::data(window);
    IWindow* parent = window.parent();
    // One keeper is enough: it reads the window's current rectangle at each resize, so later moves
    // need no new one. Windows on the desktop, or without a rectangle of their own, get none.
    if (d.keeper || parent == nullptr || parent == IWindow::desktopWindow() || !d.placed) return;
    if (QWidget* area = IWindowGeometry::childAreaOf(*parent)) {
        // The window's data owns the keeper. Qt drops a destroyed filter object from the area by
        // itself, so either of the two may go first.
        d.keeper = std::make_unique<GeometryKeeper>(window);
        area->installEventFilter(d.keeper.get());
    }
}

// Stands for the screen: it has no widget, which is one reason why the methods below check for a
// null one.
class DesktopWindow : public IWindow {
public:
    DesktopWindow() = default;
};

}  // namespace

// This is the live map, not a copy: creating or destroying a window while walking it changes it
// under the loop.
const std::map<unsigned long, IWindow*>& kobel::ui::liveWindows()
{
    return registry();
}

// Flips the vertical axis, as Qt counts down from the top edge. In an area 300 high, a rectangle
// from y 20 to y 70 gets Qt y 300 - 70 = 230 and height 50.
QRect IWindowGeometry::toQt(const IRectangle& r, int areaHeight)
{
    return QRect(int(r.minX()), int(areaHeight - r.maxY()), int(r.width()), int(r.height()));
}

// The inverse of toQt(): Qt y 230 with height 50 in an area 300 high gives a bottom of 300 - 280 =
// 20 and a top of 70. It adds y and height because QRect::bottom() is one less than their sum.
IRectangle IWindowGeometry::fromQt(const QRect& r, int areaHeight)
{
    long bottom = areaHeight - (r.y() + r.height());
    return IRectangle(r.x(), bottom, long(r.x()) + r.width(), bottom + r.height());
}

int IWindowGeometry::areaHeight(const IWindow& window)
{
    IWindow* parent = window.parent();
    if (parent == nullptr || parent == IWindow::desktopWindow())
        return kobel::ui::screenSize().height();
    QWidget* area = parent->childArea();
    return area ? area->height() : 0;
}

void IWindowGeometry::apply(IWindow& window)
{
    IWindow::Data& d = *window.data_;
    // A window that is not placed keeps the geometry Qt gave it.
    if (d.widget && d.placed) d.widget->setGeometry(toQt(d.rect, areaHeight(window)));
}

IWindow::IWindow() : data_(std::make_unique<Data>())
{
    data_->handle = IWindowHandle(IWindowHandle::desktopValue);
    // For the desktop this runs while desktopWindow() is still initialising its static, so nothing
    // here may call desktopWindow(). The desktop's parent therefore stays null.
    registry()[data_->handle.asUnsigned()] = this;
}

IWindow::IWindow(QWidget* widget, unsigned long id, IWindow* parent, IWindow* owner,
                 const IRectangle& rectangle)
    : data_(std::make_unique<Data>())
{
    kobel::ui::ensureQtApplication();
    if (widget == nullptr) throw IInvalidParameter("a window needs a widget");
    data_->widget = widget;
    data_->id = id;
    // A null parent becomes the desktop, so parent() is null only for the desktop itself and for
    // windows whose parent has been destroyed.
    data_->parent = parent ? parent : desktopWindow();
    data_->owner = owner;
    data_->rect = rectangle;
    // An empty rectangle at the origin means that none was asked for, and Qt's geometry holds
    // until moveSizeTo(). An empty one at any other point counts as placed.
    data_->placed = !rectangle.isEmpty() || rectangle.minX() != 0 || rectangle.minY() != 0;
    data_->handle = IWindowHandle(nextHandle++);
    registry()[data_->handle.asUnsigned()] = this;
    // The parent gets this window before the constructors of derived classes have run, so
    // adoptChild() can rely only on what is set above.
    if (data_->parent != desktopWindow())
        data_->parent->adoptChild(*this);
    else if (data_->placed)
        IWindowGeometry::apply(*this);
}

IWindow::~IWindow()
{
    // The loop walks a copy, so that a change to the handler list during forget() cannot upset it.
    for (IHandler* handler : std::vector<IHandler*>(data_->handlers)) handler->forget(this);
    registry().erase(data_->handle.asUnsigned());
    // Children and owned windows are not destroyed here; they live on with a null parent or owner,
    // so that no pointer to this window stays behind.
    for (auto& [value, window] : registry()) {
        if (window->data_->owner == this) window->data_->owner = nullptr;
        if (window->data_->parent == this) window->data_->parent = nullptr;
    }
    data_->keeper.reset();
    // Qt deletes the child widgets along with this one; the QPointers of their windows turn null
    // and those windows live on without a widget. If Qt has deleted this widget first, the pointer
    // is null and the delete does nothing.
    delete data_->widget.data();
}

IWindow* IWindow::desktopWindow()
{
    // The desktop is the screen, so the Qt application comes first. Lives as long as
    // the process.
    kobel::ui::ensureQtApplication();
    static IWindow* desktop = new DesktopWindow();
    return desktop;
}

// Gives null once the window is destroyed, so code that runs later can keep a handle and look the
// window up again instead of holding a pointer.
IWindow* IWindow::windowWithHandle(const IWindowHandle& handle)
{
    if (handle.asUnsigned() == IWindowHandle::desktopValue) return desktopWindow();
    auto found = registry().find(handle.asUnsigned());
    return found == registry().end() ? nullptr : found->second;
}

// Searches level by level below the parent, so a direct child wins over a deeper window with the
// same id. Within a level the registry's order decides: the lowest handle, which is the window
// made first. The parent itself is not tested, and owners play no part.
IWindow* IWindow::windowWithId(unsigned long id, const IWindow* parent)
{
    std::vector<const IWindow*> level{parent ? parent : desktopWindow()};
    while (!level.empty()) {
        std::vector<const IWindow*> next;
        for (auto& [value, window] : registry()) {
            if (std::find(level.begin(), level.end(), window->data_->parent) == level.end())
                continue;
            if (window->data_->id == id) return window;
            next.push_back(window);
        }
        level = std::move(next);
    }
    return nullptr;
}

IWindowHandle IWindow::handle() const
{
    return data_->handle;
}
unsigned long IWindow::id() const
{
    return data_->id;
}
IWindow* IWindow::parent() const
{
    return data_->parent;
}
IWindow* IWindow::owner() const
{
    return data_->owner;
}

IWindow& IWindow::setOwner(IWindow* owner)
{
    data_->owner = owner;
    return *this;
}

IRectangle IWindow::rect() const
{
    if (this == desktopWindow()) {
        QSize screen = kobel::ui::screenSize();
        return IRectangle(0, 0, screen.width(), screen.height());
    }
    if (!data_->widget) return data_->rect;
    // A placed window answers with the rectangle last asked for; for any other, Qt's current
    // geometry is converted on the spot.
    if (data_->placed) return data_->rect;
    return IWindowGeometry::fromQt(data_->widget->geometry(), IWindowGeometry::areaHeight(*this));
}

IPoint IWindow::position() const
{
    return rect().minXMinY();
}
ISize IWindow::size() const
{
    return rect().size();
}
IRectangle IWindow::requestedRect() const
{
    return data_->rect;
}

// Fixes the current size too: a window that so far took its geometry from Qt becomes placed.
IWindow& IWindow::moveTo(const IPoint& lowerLeft)
{
    return moveSizeTo(IRectangle(lowerLeft, size()));
}
IWindow& IWindow::sizeTo(const ISize& newSize)
{
    return moveSizeTo(IRectangle(position(), newSize));
}

IWindow& IWindow::moveSizeTo(const IRectangle& rectangle)
{
    if (!data_->widget) return *this;
    data_->rect = rectangle;
    data_->placed = true;
    IWindowGeometry::apply(*this);
    // A window placed for the first time gets its keeper here; for one that has it already this
    // does nothing.
    keepPlacement(*this);
    return *this;
}

IWindow& IWindow::positionOnTop()
{
    if (data_->widget) data_->widget->raise();
    return *this;
}

IWindow& IWindow::show(Boolean visible)
{
    if (data_->widget) data_->widget->setVisible(visible);
    return *this;
}

IWindow& IWindow::hide()
{
    return show(false);
}

IBase::Boolean IWindow::isVisible() const
{
    if (this == desktopWindow()) return true;
    return data_->widget && data_->widget->isVisible();
}

IWindow& IWindow::setFocus()
{
    if (data_->widget) data_->widget->setFocus(Qt::OtherFocusReason);
    return *this;
}

IBase::Boolean IWindow::hasFocus() const
{
    return data_->widget && data_->widget->hasFocus();
}

IWindow& IWindow::enable(Boolean enabled)
{
    if (data_->widget) data_->widget->setEnabled(enabled);
    return *this;
}

IWindow& IWindow::disable()
{
    return enable(false);
}
IBase::Boolean IWindow::isEnabled() const
{
    return data_->widget && data_->widget->isEnabled();
}

IColor IWindow::backgroundColor() const
{
    if (!data_->widget) return IColor(255, 255, 255);
    QColor c = data_->widget->palette().color(QPalette::Window);
    return IColor(static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                  static_cast<unsigned char>(c.blue()));
}

IWindow& IWindow::setBackgroundColor(const IColor& color)
{
    if (QWidget* w = data_->widget.data()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window,
                         QColor(color.redMix(), color.greenMix(), color.blueMix()));
        w->setPalette(palette);
        // Without this a child widget does not paint its palette's window colour, and its parent
        // shows through.
        w->setAutoFillBackground(true);
    }
    return *this;
}

IWindow& IWindow::enableUpdate(Boolean enabled)
{
    // Kept apart from the widget, because Qt also reports updates as disabled when a parent's are;
    // isUpdateEnabled() tells what was asked of this window.
    data_->updatesEnabled = enabled;
    if (data_->widget) data_->widget->setUpdatesEnabled(enabled);
    return *this;
}

IWindow& IWindow::disableUpdate()
{
    return enableUpdate(false);
}
IBase::Boolean IWindow::isUpdateEnabled() const
{
    return data_->updatesEnabled;
}

IWindow& IWindow::refresh(Boolean immediate)
{
    if (data_->widget) {
        // repaint() paints before it returns, while update() queues the painting, and Qt can merge
        // several requests into one.
        if (immediate)
            data_->widget->repaint();
        else
            data_->widget->update();
    }
    return *this;
}

IBase::Boolean IWindow::dispatch(IEvent& event)
{
    // A handler may attach or detach handlers while it runs: walk a copy and skip
    // the ones that have left meanwhile.
    std::vector<IHandler*> handlers(data_->handlers);
    // The handler attached last is asked first. The first one to return true ends the walk, and
    // defaultProcessing() runs only when none does.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        IHandler* handler = *it;
        auto& live = data_->handlers;
        // The list is searched before the handler is called at all, since one that has left may no
        // longer exist.
        if (std::find(live.begin(), live.end(), handler) == live.end() || !handler->isEnabled())
            continue;
        if (handler->dispatchHandlerEvent(event)) return true;
    }
    return defaultProcessing(event);
}

IBase::Boolean IWindow::sendCommand(unsigned long commandId, unsigned short source)
{
    IEvent event(this, WM_COMMAND, IEventParameter(commandId), IEventParameter(source, 0));
    return dispatch(event);
}

// Returns at once; the command is sent when the event loop gets to it. Qt drops the call if the
// widget is destroyed before that, and the handle look-up covers a window that has gone by then.
void IWindow::postCommand(unsigned long commandId, unsigned short source)
{
    if (!data_->widget) return;
    IWindowHandle target = data_->handle;
    QMetaObject::invokeMethod(
        data_->widget.data(),
        [target, commandId, source] {
            if (IWindow* window = IWindow::windowWithHandle(target))
                window->sendCommand(commandId, source);
        },
        Qt::QueuedConnection);
}

QWidget* IWindow::widget() const
{
    return data_->widget.data();
}

IBase::Boolean IWindow::defaultProcessing(IEvent&)
{
    return false;
}

// adoptChild() and IWindowGeometry::areaHeight() both go through here, so children sit in the same
// widget that their coordinates are measured against.
QWidget* IWindow::childArea() const
{
    return data_->widget.data();
}

void IWindow::adoptChild(IWindow& child)
{
    QWidget* area = childArea();
    Data& c = *child.data_;
    if (area == nullptr || !c.widget) return;
    // setParent() hides the widget, so show() has to follow it. The geometry is applied in between
    // because Qt takes it relative to the new parent.
    c.widget->setParent(area);
    IWindowGeometry::apply(child);
    keepPlacement(child);
    c.widget->show();
}
