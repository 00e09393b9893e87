// IMenuBar: the frame's menu bar as the program sees it, items found, enabled,
// disabled, checked and renamed by their ids.
#include "ui/menu_bar.h"

#include <QAction>
#include <QMenuBar>

#include "frame_widget.h"
#include "menu_builder.h"
#include "ui/exception.h"
#include "ui/handler.h"
#include "ui/resources.h"

namespace {

// Null when there is no frame, its widget is gone or it has no menu bar. The cast holds because
// both frame constructors make a FrameWidget.
QMenuBar* menuBarOf(IFrameWindow* frame)
{
    return frame && frame->widget() ? static_cast<FrameWidget*>(frame->widget())->menuBar()
                                    : nullptr;
}

// Looks the item up afresh on each call, so no action pointer outlives a replaced menu bar. An
// unknown id throws here, while containsItem() asks findMenuItem() directly and answers false.
QAction* itemOf(IFrameWindow* frame, unsigned long id)
{
    QAction* action = kobel::ui::findMenuItem(menuBarOf(frame), id);
    if (action == nullptr) throw IInvalidParameter("the menu holds no item " + std::to_string(id));
    return action;
}

}  // namespace

IMenu::IMenu(IFrameWindow* frame) : frame_(frame)
{
    if (frame == nullptr) throw IInvalidParameter("a menu needs a frame");
}

IMenu::~IMenu() = default;

IMenu& IMenu::enableItem(unsigned long itemId, Boolean enable)
{
    itemOf(frame_, itemId)->setEnabled(enable);
    return *this;
}

IMenu& IMenu::disableItem(unsigned long itemId)
{
    return enableItem(itemId, false);
}

IBase::Boolean IMenu::isItemEnabled(unsigned long itemId) const
{
    return itemOf(frame_, itemId)->isEnabled();
}

IBase::Boolean IMenu::containsItem(unsigned long itemId) const
{
    return kobel::ui::findMenuItem(menuBarOf(frame_), itemId) != nullptr;
}

IString IMenu::itemText(unsigned long itemId) const
{
    // The text is the one stored by markItem(), not the action's own: an item shown as "&New"
    // still answers "~New". A separator has an id but no stored text and gives an empty string.
    return IString(itemOf(frame_, itemId)
                       ->property(kobel::ui::itemTextProperty)
                       .toString()
                       .toLocal8Bit()
                       .toStdString());
}

IMenu& IMenu::selectItem(unsigned long itemId)
{
    QAction* action = itemOf(frame_, itemId);
    // Triggering runs the same connection as a click and sends WM_COMMAND to the frame. Disabled
    // items, submenus and separators are passed over silently.
    if (action->isEnabled() && action->menu() == nullptr && !action->isSeparator())
        action->trigger();
    return *this;
}

IMenu& IMenu::setAutoDestroyWindow(Boolean destroy)
{
    autoDestroy_ = destroy;
    return *this;
}

IMenuBar::IMenuBar(const IResourceId& menuResource, IFrameWindow* frame) : IMenu(frame)
{
    // The base constructor has already thrown on a null frame, so it can be dereferenced here.
    frame->attachMenuBar(kobel::ui::buildMenuBar(IResources::menu(menuResource), *frame));
}

IMenuBar::IMenuBar(IFrameWindow* frame) : IMenu(frame)
{
    if (menuBarOf(frame) == nullptr) throw IInvalidParameter("the frame has no menu bar");
}

IMenuBar::~IMenuBar()
{
    // With autoDestroy_ set the frame is read here, so it must outlive this object.
    if (autoDestroy_ && frame_->widget()) frame_->attachMenuBar(nullptr);
}
