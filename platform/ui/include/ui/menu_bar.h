#pragma once
// IMenu and IMenuBar: a wrapper of a frame's menu bar. Building an IMenuBar from a
// menu resource gives the frame a fresh copy of that menu (nothing disabled beyond
// what the resource says); building one without a resource wraps the menu the
// frame already has. Items are found by their command id at any depth.

#include <memory>

#include "ui/export.h"
#include "ui/frame_window.h"
#include "ui/resource_id.h"

class QMenuBar;

class KOBEL_UI_API IMenu : public IBase {
public:
    IMenu(const IMenu&) = delete;
    IMenu& operator=(const IMenu&) = delete;
    virtual ~IMenu();

    // IInvalidParameter when the menu holds no item with this id.
    IMenu& enableItem(unsigned long itemId, Boolean enable = true);
    IMenu& disableItem(unsigned long itemId);
    Boolean isItemEnabled(unsigned long itemId) const;
    Boolean containsItem(unsigned long itemId) const;
    // The item's text as the resource stores it ("~New\tCtrl+N").
    IString itemText(unsigned long itemId) const;
    // Sends the item's command to the frame as a menu selection would.
    IMenu& selectItem(unsigned long itemId);

    // Whether releasing the wrapper also destroys the menu (the default) or keeps it.
    IMenu& setAutoDestroyWindow(Boolean destroy);
    Boolean autoDestroyWindow() const { return autoDestroy_; }

protected:
    explicit IMenu(IFrameWindow* frame);
    IFrameWindow* frame_;
    Boolean autoDestroy_ = true;
};

class KOBEL_UI_API IMenuBar : public IMenu {
public:
    // A fresh copy of menu resource id for the frame, replacing the frame's menu.
    IMenuBar(const IResourceId& menuResource, IFrameWindow* frame);
    // Wraps the frame's present menu bar.
    explicit IMenuBar(IFrameWindow* frame);
    ~IMenuBar() override;
};
