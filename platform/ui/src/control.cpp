// IControl: a child window with a style; a tab stop lets Tab and clicks give it the
// focus, without one only a click does.
#include "ui/control.h"

#include <QWidget>

IControl::IControl(QWidget* widget, unsigned long id, IWindow* parent, IWindow* owner,
                   const IRectangle& rectangle, const Style& style)
    : IWindow(widget, id, parent, owner, rectangle), style_(style)
{
    if (!style.has(visible)) widget->hide();
    if (style.has(tabStop)) enableTabStop(true);
}

IControl& IControl::enableTabStop(Boolean on)
{
    // StrongFocus takes the focus by Tab and by click, ClickFocus by click only. The style bit is
    // updated even without a widget.
    if (QWidget* w = widget()) w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    style_ = on ? (style_ | tabStop) : (style_ & ~tabStop);
    return *this;
}
