#pragma once
// The Qt widget of a frame window: an optional menu bar on top and, below it, the
// canvas that holds the frame's children and its client.

#include <QPointer>
#include <QWidget>

class IFrameWindow;
class QMenuBar;

class FrameWidget : public QWidget {
public:
    explicit FrameWidget(IFrameWindow* frame);
    void forgetFrame() { frame_ = nullptr; }
    QWidget* canvas() const { return canvas_; }
    QMenuBar* menuBar() const { return menuBar_.data(); }
    void setMenuBar(QMenuBar* menu);
    void layoutParts();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A shown frame stands where the user (through the window manager) put it last.
    void followUserGeometry();
    IFrameWindow* frame_;
    QWidget* canvas_;
    QPointer<QMenuBar> menuBar_;
};
