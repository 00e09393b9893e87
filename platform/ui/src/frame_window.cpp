// IFrameWindow: a top-level window built from the program's resources, its client,
// its modal runs and its close.
#include "ui/frame_window.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <vector>

#include "frame_widget.h"
#include "menu_builder.h"
#include "qt_application.h"
#include "ui/application.h"
#include "ui/exception.h"
#include "ui/handler.h"
#include "ui/modal_driver.h"
#include "ui/resources.h"
#include "window_data.h"

namespace {

IFrameWindow::Style defaultFrameStyle = IFrameWindow::titleBar | IFrameWindow::systemMenu |
                                        IFrameWindow::minimizeButton |
                                        IFrameWindow::maximizeButton | IFrameWindow::sizingBorder |
                                        IFrameWindow::windowList | IFrameWindow::appDBCSStatus;

// How far the cascade of new shell windows has gone.
unsigned shellStep = 0;

// The frames that run modally now, the innermost last.
std::vector<IWindowHandle>& modalFrames()
{
    static auto* frames = new std::vector<IWindowHandle>();
    return *frames;
}

// The grey of dialog backgrounds.
const QColor dialogGrey(204, 204, 204);

Qt::WindowFlags windowFlagsFor(const IFrameWindow::Style& style)
{
    // CustomizeWindowHint switches off Qt's default decorations, so only the parts named in the
    // style appear. The close button comes with the system menu.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (style.has(IFrameWindow::titleBar)) flags |= Qt::WindowTitleHint;
    if (style.has(IFrameWindow::systemMenu))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style.has(IFrameWindow::minimizeButton)) flags |= Qt::WindowMinimizeButtonHint;
    if (style.has(IFrameWindow::maximizeButton)) flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

}  // namespace

struct IFrameWindow::FrameData {
    Style style;
    FrameWidget* widget = nullptr;  // owned through IWindow
    IWindow* client = nullptr;
    // Points to a loop on the stack of showModally and is null while none runs.
    QEventLoop* modalLoop = nullptr;
    bool modal = false;
    bool closed = false;
    unsigned long result = 0;
};

IFrameWindow::Style IFrameWindow::defaultStyle()
{
    return defaultFrameStyle;
}
void IFrameWindow::setDefaultStyle(const Style& style)
{
    // Affects later calls of defaultStyle only; existing frames hold their own copy.
    defaultFrameStyle = style;
}

IRectangle IFrameWindow::nextShellRect()
{
    // Cascade new windows from the upper left, eight steps, then start again.
    QSize screen = kobel::ui::screenSize();
    long width = screen.width() * 3 / 4;
    long height = screen.height() * 3 / 4;
    // Rectangles count y upwards from the bottom of the screen. On 1600 by 1200 the first window
    // is 1200 by 900 with left 16, bottom 284 and top 1184; the second has left 40, bottom 260 and
    // top 1160. The ninth starts at the first position again.
    long offset = 24L * (shellStep++ % 8);
    long left = 16 + offset;
    long top = screen.height() - 16 - offset;
    // On a low screen the bottom stops at 0 and the full height is kept above it.
    long bottom = std::max(0L, top - height);
    return IRectangle(left, bottom, left + width, bottom + height);
}

static FrameWidget* newFrameWidget(IFrameWindow* frame)
{
    // Qt needs its application object before the first widget. The widget is created in the base
    // initialiser, so this helper is the place to ensure that.
    kobel::ui::ensureQtApplication();
    return new FrameWidget(frame);
}

IFrameWindow::IFrameWindow(const IResourceId& resourceId, IWindow* parent, IWindow* owner,
                           const IRectangle& rectangle, const Style& style, const IString& title)
    : IWindow(newFrameWidget(this), resourceId.id(), parent, owner, rectangle),
      frame_(std::make_unique<FrameData>())
{
    frame_->style = style;
    // Only this constructor loads menu, accelerators and icon by the id; the one taking a plain
    // number builds the bare frame.
    build(title, true);
}

IFrameWindow::IFrameWindow(unsigned long id, IWindow* parent, IWindow* owner,
                           const IRectangle& rectangle, const Style& style, const IString& title)
    : IWindow(newFrameWidget(this), id, parent, owner, rectangle),
      frame_(std::make_unique<FrameData>())
{
    frame_->style = style;
    build(title, false);
}

IFrameWindow::~IFrameWindow()
{
    kobel::ui::frameGone(this);
    // Wakes a showModally that is still waiting; it then finds the handle gone and returns without
    // touching the frame.
    if (frame_->modalLoop) frame_->modalLoop->quit();
    // The widget may still receive events after this, and they must not reach the destroyed frame.
    if (auto* w = static_cast<FrameWidget*>(widget())) w->forgetFrame();
}

void IFrameWindow::build(const IString& title, Boolean loadResources)
{
    // Set before anything else, as attachMenuBar and layoutFrame work through this pointer.
    frame_->widget = static_cast<FrameWidget*>(widget());
    FrameWidget* w = frame_->widget;
    w->setWindowFlags(windowFlagsFor(frame_->style));
    w->setWindowTitle(QString::fromLocal8Bit(title.c_str()));
    if (frame_->style.has(dialogBackground)) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, dialogGrey);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
    }
    // Setting window flags resets the geometry that the base constructor applied.
    IWindowGeometry::apply(*this);
    w->layoutParts();
    if (!loadResources) return;
    if (frame_->style.has(menuBar))
        attachMenuBar(kobel::ui::buildMenuBar(IResources::menu(id()), *this));
    if (frame_->style.has(accelerator))
        kobel::ui::installAccelerators(IResources::acceleratorTable(id()), *this);
    // A missing icon is passed over, so the frame keeps the default one.
    if (frame_->style.has(minimizedIcon) && IResources::hasIcon(id())) {
        const auto& data = IResources::icon(id());
        QPixmap pixmap;
        pixmap.loadFromData(data.data(), static_cast<uint>(data.size()));
        w->setWindowIcon(QIcon(pixmap));
    }
}

IFrameWindow::Style IFrameWindow::style() const
{
    return frame_->style;
}

void IFrameWindow::attachMenuBar(QMenuBar* menu)
{
    frame_->widget->setMenuBar(menu);
}

QWidget* IFrameWindow::childArea() const
{
    // Children live on the canvas, so their coordinates leave out the menu bar.
    return static_cast<FrameWidget*>(widget())->canvas();
}

IFrameWindow& IFrameWindow::setClient(IWindow* client)
{
    frame_->client = client;
    // Reparenting hides the widget, hence the show() after it. A null client is allowed: it ends
    // the sizing and clears the focus proxy.
    if (client && client->widget()) {
        auto& d = IWindowGeometry::data(*client);
        d.placed = false;  // the frame sizes its client
        d.keeper.reset();
        client->widget()->setParent(frame_->widget->canvas());
        client->widget()->show();
    }
    // The focus the frame gets (activation, setFocus) goes on to its client, so that a
    // register takes the arrow keys without being clicked first.
    frame_->widget->setFocusProxy(client ? client->widget() : nullptr);
    layoutFrame();
    return *this;
}

IWindow* IFrameWindow::client() const
{
    return frame_->client;
}

void IFrameWindow::layoutFrame()
{
    if (!frame_) return;
    if (frame_->client && frame_->client->widget())
        frame_->client->widget()->setGeometry(0, 0, frame_->widget->canvas()->width(),
                                              frame_->widget->canvas()->height());
    // Qt holds resize events back while a window is hidden; the children must
    // stand right before the frame is first shown, so they are placed here.
    for (auto& [value, window] : kobel::ui::liveWindows())
        if (window->parent() == this && window != frame_->client) IWindowGeometry::apply(*window);
}

IWindow& IFrameWindow::moveSizeTo(const IRectangle& rectangle)
{
    IWindow::moveSizeTo(rectangle);
    frame_->widget->layoutParts();
    // Without a sizing border the size is pinned, so the user cannot stretch the window; each call
    // pins the new size.
    if (!frame_->style.has(sizingBorder) && widget())
        widget()->setFixedSize(int(rectangle.width()), int(rectangle.height()));
    return *this;
}

IWindow& IFrameWindow::show(Boolean visible)
{
    const bool opening = visible && widget() && !widget()->isVisible();
    if (visible) {
        frame_->closed = false;
        kobel::ui::frameOpened(this);
    }
    IWindow::show(visible);
    // The entry a frame opens with has its text selected, as one reached by Tab has:
    // typing replaces a preset.
    if (opening)
        if (auto* entry = qobject_cast<QLineEdit*>(widget()->focusWidget())) entry->selectAll();
    return *this;
}

unsigned long IFrameWindow::showModally()
{
    if (frame_->modal) throw IInvalidRequest("the window runs modally already");
    // The program is ending: the run ends before it starts, as a close would end it.
    if (kobel::ui::terminationRequested()) {
        frame_->result = 0;
        frame_->closed = true;
        return 0;
    }
    frame_->modal = true;
    frame_->result = 0;
    widget()->setWindowModality(Qt::ApplicationModal);
    show();
    // A handler (or a driver) may delete the window while it runs; handles are never
    // reused, so the handle tells whether it is still there.
    IWindowHandle self = handle();
    auto deleted = [self] { return IWindow::windowWithHandle(self) == nullptr; };
    modalFrames().push_back(self);
    struct Unlisted {
        IWindowHandle self;
        ~Unlisted()
        {
            auto& frames = modalFrames();
            frames.erase(std::remove(frames.begin(), frames.end(), self), frames.end());
        }
    } unlisted{self};
    if (IModalDriver* driver = IModalSeam::driver()) {
        driver->runModal(*this);
        for (int round = 0; round < 4 && !deleted() && !frame_->closed; ++round)
            ICurrentApplication::current().processMessages();
        if (deleted()) return 0;
        if (!frame_->closed && !systemClose())
            dismiss(0);  // a test must never hang on a window its driver left open
    } else if (!frame_->closed) {
        QEventLoop loop;
        frame_->modalLoop = &loop;
        loop.exec();
        if (deleted()) return 0;
        frame_->modalLoop = nullptr;
    }
    frame_->modal = false;
    if (widget()) widget()->setWindowModality(Qt::NonModal);
    return frame_->result;
}

namespace kobel::ui {

void endModalRuns()
{
    // Qt's own dialogs (message boxes, file dialogs) first: each ends as by Cancel.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            dialog->reject();
    std::vector<IWindowHandle> frames = modalFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        auto* frame = dynamic_cast<IFrameWindow*>(IWindow::windowWithHandle(*it));
        if (frame == nullptr || frame->isClosed()) continue;
        if (frame->widget()) frame->widget()->close();  // the system menu's Close
        // A frame that keeps itself open at its Close still ends its run.
        if (!frame->isClosed()) frame->dismiss(0);
    }
}

bool modalRunsActive()
{
    if (!modalFrames().empty()) return true;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) return true;
    return false;
}

}  // namespace kobel::ui

IBase::Boolean IFrameWindow::isModal() const
{
    return frame_->modal;
}

IFrameWindow& IFrameWindow::close()
{
    if (widget() == nullptr) return *this;
    // The close happens later from the event queue, so the caller can finish first. The handle is
    // captured because the window may be deleted before then, in which case the lookup finds
    // nothing.
    IWindowHandle target = handle();
    QMetaObject::invokeMethod(
        widget(),
        [target] {
            if (auto* frame = dynamic_cast<IFrameWindow*>(IWindow::windowWithHandle(target)))
                frame->closeNow();
        },
        Qt::QueuedConnection);
    return *this;
}

IBase::Boolean IFrameWindow::closeNow()
{
    IEvent closing(this, WM_CLOSE);
    // A true return from dispatch means that a handler took the event, and the frame stays open.
    // Otherwise the result already stored is passed on unchanged.
    if (dispatch(closing)) return false;
    dismiss(frame_->result);
    return true;
}

IBase::Boolean IFrameWindow::systemClose()
{
    IEvent command(this, WM_SYSCOMMAND, IEventParameter(SC_CLOSE), IEventParameter(CMDSRC_MENU, 0));
    // A handler can refuse here, before WM_CLOSE is even sent, and again in closeNow. The return
    // value tells whether the frame was closed.
    if (dispatch(command)) return false;
    return closeNow();
}

IFrameWindow& IFrameWindow::dismiss(unsigned long result)
{
    // Closes without asking handlers. Result and closed flag are set before the loop is told to
    // quit, as showModally reads them once it resumes.
    frame_->result = result;
    frame_->closed = true;
    if (widget()) widget()->hide();
    if (frame_->modalLoop) frame_->modalLoop->quit();
    kobel::ui::frameGone(this);
    return *this;
}

IBase::Boolean IFrameWindow::isClosed() const
{
    return frame_->closed;
}

IString IFrameWindow::titleText() const
{
    // The title is read back from the widget, so it is empty once the widget is gone.
    return widget() ? IString(widget()->windowTitle().toLocal8Bit().toStdString()) : IString();
}
