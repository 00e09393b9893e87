// ITitle: a frame's title-bar text, made of an object text and a view text.
#include "ui/title.h"

#include <QWidget>

#include "ui/exception.h"
#include "ui/resources.h"

namespace {

// Builds a frame's title from an object text and a view text and writes it to the frame's widget
// on a change. Both parts are kept here, but text() asks the frame instead of joining them again.
// A resource id of 0 stands for an empty text and is not looked up.
IString stringOrNothing(const IResourceId& id)
{
    return id.id() == 0 ? IString() : IResources::string(id);
}

}  // namespace

ITitle::ITitle(IFrameWindow* frame, const IString& objectText, const IString& viewText)
    : frame_(frame), objectText_(objectText), viewText_(viewText)
{
    if (frame == nullptr) throw IInvalidParameter("a title needs a frame");
    // With both texts empty the frame keeps the title it has.
    if (!objectText.empty() || !viewText.empty()) apply();
}

ITitle::ITitle(IFrameWindow* frame, const IResourceId& objectText, const IResourceId& viewText)
    : ITitle(frame, stringOrNothing(objectText), stringOrNothing(viewText))
{
}

ITitle& ITitle::setText(const IString& text)
{
    objectText_ = text;
    // A view text left here would be appended to the new title by apply().
    viewText_ = IString();
    apply();
    return *this;
}

ITitle& ITitle::setObjectText(const IString& text)
{
    objectText_ = text;
    apply();
    return *this;
}

ITitle& ITitle::setViewText(const IString& text)
{
    viewText_ = text;
    apply();
    return *this;
}

IString ITitle::text() const
{
    return frame_->titleText();
}

void ITitle::apply()
{
    IString shown = objectText_;
    // "Editor" and "notes" give "Editor - notes"; if one part is empty, the other stands alone
    // without the dash.
    if (!viewText_.empty()) shown = shown.empty() ? viewText_ : shown + " - " + viewText_;
    if (frame_->widget()) frame_->widget()->setWindowTitle(QString::fromLocal8Bit(shown.c_str()));
}
