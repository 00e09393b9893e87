#pragma once
// ITitle: the title-bar text of a frame, made of an object text and an optional
// view text shown as "object - view".

#include "ui/export.h"
#include "ui/frame_window.h"
#include "ui/resource_id.h"
#include "ui/string.h"

class KOBEL_UI_API ITitle : public IBase {
public:
    explicit ITitle(IFrameWindow* frame, const IString& objectText = IString(),
                    const IString& viewText = IString());
    // Texts from the string resources; id 0 stands for no text.
    ITitle(IFrameWindow* frame, const IResourceId& objectText,
           const IResourceId& viewText = IResourceId(0));

    // Sets the whole title-bar text.
    ITitle& setText(const IString& text);
    ITitle& setObjectText(const IString& text);
    ITitle& setViewText(const IString& text);
    IString text() const;
    IString objectText() const { return objectText_; }
    IString viewText() const { return viewText_; }

private:
    void apply();
    IFrameWindow* frame_;
    IString objectText_;
    IString viewText_;
};
