#pragma once
// IStaticText: a line of text that the user cannot change.

#include "ui/control.h"
#include "ui/export.h"

class KOBEL_UI_API IStaticText : public IControl {
public:
    // Where the text stands in its rectangle; centerCenter (5) centres both ways.
    enum Alignment {
        topLeft = 0,
        topLeftWrapped = 1,
        topCenter = 2,
        topRight = 3,
        centerLeft = 4,
        centerCenter = 5,
        centerRight = 6,
        bottomLeft = 7,
        bottomCenter = 8,
        bottomRight = 9
    };

    static Style defaultStyle();

    IStaticText(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& rectangle = IRectangle(), const Style& style = defaultStyle());
    ~IStaticText() override;

    IStaticText& setText(const IString& text);
    IString text() const;
    IStaticText& setAlignment(Alignment alignment);
    Alignment alignment() const { return alignment_; }

private:
    Alignment alignment_ = centerLeft;
};
