#include "ui/control.h"

#include <QPalette>
#include <QWidget>

IControl::IControl(QWidget* widget, unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rectangle,
                   const Style& style)
    : IWindow(widget, id, parent, owner, rectangle), style_(style) {
  if (!style.has(visible))
    widget->hide();
  if (style.has(tabStop))
    enableTabStop(true);
}

IControl& IControl::enableTabStop(Boolean on) {
  if (QWidget* w = widget())
    w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
  style_ = on ? (style_ | tabStop) : (style_ & ~tabStop);
  return *this;
}

IControl& IControl::setBackgroundColor(const IColor& color) {
  if (QWidget* w = widget()) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, QColor(color.redMix(), color.greenMix(), color.blueMix()));
    w->setPalette(palette);
    w->setAutoFillBackground(true);
  }
  return *this;
}

IColor IControl::backgroundColor() const { return backgroundColorOf(*this); }

IColor backgroundColorOf(const IWindow& window) {
  QWidget* w = window.widget();
  if (w == nullptr)
    return IColor(255, 255, 255);
  QColor c = w->palette().color(QPalette::Window);
  return IColor(static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                static_cast<unsigned char>(c.blue()));
}
