// IPushButton: a Qt push button whose press sends WM_COMMAND with its id to its owner.
#include "ui/push_button.h"

#include <QPushButton>

#include "menu_builder.h"
#include "ui/handler.h"

// Puts a Qt push button behind a control and turns each click, by the user or through click(),
// into a command for the owner, or for the parent when there is no owner. The Qt button holds the
// default flag, while the text is kept twice: as given in text_, and converted on the widget.
IPushButton::Style IPushButton::defaultStyle()
{
    return visible | tabStop;
}

IPushButton::IPushButton(unsigned long id, IWindow* parent, IWindow* owner,
                         const IRectangle& rectangle, const Style& style)
    : IControl(new QPushButton(), id, parent, owner, rectangle, style)
{
    auto* button = static_cast<QPushButton*>(widget());
    button->setAutoDefault(false);
    // The lambda keeps the handle, not this: a click that comes once the window has left the
    // registry finds nothing and does nothing.
    IWindowHandle self = handle();
    // The press goes to the owner as WM_COMMAND with the button's id.
    QObject::connect(button, &QPushButton::clicked, button, [self] {
        IWindow* me = IWindow::windowWithHandle(self);
        if (me == nullptr) return;
        IWindow* target = me->owner() ? me->owner() : me->parent();
        // A top-level button without an owner has the desktop as its parent, so its press goes
        // nowhere.
        if (target != nullptr && target != IWindow::desktopWindow())
            target->sendCommand(me->id(), CMDSRC_PUSHBUTTON);
    });
}

IPushButton::~IPushButton() = default;

IPushButton& IPushButton::setText(const IString& text)
{
    text_ = text;
    static_cast<QPushButton*>(widget())->setText(kobel::ui::qtMenuText(text.str()));
    return *this;
}

IString IPushButton::text() const
{
    return text_;
}

IPushButton& IPushButton::enableDefault(Boolean on)
{
    static_cast<QPushButton*>(widget())->setDefault(on);
    return *this;
}

IPushButton& IPushButton::disableDefault()
{
    return enableDefault(false);
}

IBase::Boolean IPushButton::isDefault() const
{
    return static_cast<QPushButton*>(widget())->isDefault();
}

IPushButton& IPushButton::click()
{
    static_cast<QPushButton*>(widget())->click();
    return *this;
}
