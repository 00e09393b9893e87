// The frame's Qt widget: lays out menu bar and canvas, follows the user's moves and
// resizes, turns the window manager's close into the system menu's Close and gives
// Enter to the default push button.
#include "frame_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>

#include "menu_builder.h"
#include "native_title.h"
#include "ui/frame_window.h"
#include "ui/push_button.h"
#include "window_data.h"

namespace {

// The id of a dialog's Cancel button.
constexpr unsigned long kCancelId = 2;

}  // namespace

FrameWidget::FrameWidget(IFrameWindow* frame) : frame_(frame), canvas_(new QWidget(this))
{
    kobel::ui::keepEmptyTitleEmpty(*this);
}

void FrameWidget::setMenuBar(QMenuBar* menu)
{
    // The old bar is deleted unless the same one is set again. A null menu removes the bar, and
    // the QPointer clears itself if the bar is deleted elsewhere.
    if (menuBar_ && menuBar_.data() != menu) delete menuBar_.data();
    menuBar_ = menu;
    if (menu) {
        menu->setParent(this);
        // setParent hides a widget, so the bar must be shown again.
        menu->show();
        kobel::ui::yieldMnemonicsToAccelerators(this, menu);
    }
    layoutParts();
}

void FrameWidget::layoutParts()
{
    int top = 0;
    if (menuBar_) {
        top = menuBar_->sizeHint().height();
        menuBar_->setGeometry(0, 0, width(), top);
    }
    // The canvas gets what the menu leaves: 600 high with a 24 high menu gives 576 from y = 24.
    // The height is clamped at zero for windows lower than their menu.
    canvas_->setGeometry(0, top, width(), std::max(0, height() - top));
    if (frame_) frame_->layoutFrame();
}

void FrameWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    followUserGeometry();
    layoutParts();
}

void FrameWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    followUserGeometry();
}

void FrameWidget::followUserGeometry()
{
    // A hidden frame keeps the rectangle it was given: Qt holds its geometry events back.
    if (frame_ == nullptr || !isVisible()) return;
    auto& data = IWindowGeometry::data(*frame_);
    if (data.placed)
        data.rect = IWindowGeometry::fromQt(geometry(), IWindowGeometry::areaHeight(*frame_));
}

void FrameWidget::closeEvent(QCloseEvent* event)
{
    // The window manager's close button is the system menu's Close.
    if (frame_ && !frame_->systemClose())
        event->ignore();
    else
        event->accept();
}

void FrameWidget::keyPressEvent(QKeyEvent* event)
{
    // Escape in a dialog is its Cancel button (id 2), which sends its command as a press.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && frame_) {
        for (auto& [value, window] : kobel::ui::liveWindows()) {
            auto* cancel = dynamic_cast<IPushButton*>(window);
            if (cancel && cancel->parent() == frame_ && cancel->id() == kCancelId &&
                cancel->isEnabled()) {
                cancel->click();
                return;
            }
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton* button : canvas_->findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}
