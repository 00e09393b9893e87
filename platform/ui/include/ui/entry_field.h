#pragma once
// IEntryField: a one-line text entry with a length limit. Texts are UTF-8, and
// the limit counts the bytes of the text as text() returns it, so a program that
// copies the text into a buffer of limit + 1 bytes never overflows it.

#include "ui/control.h"
#include "ui/export.h"

class KOBEL_UI_API IEntryField : public IControl {
public:
    enum Alignment { left = 0, center = 1, right = 2 };

    static constexpr Style autoScroll{0x0001};
    static constexpr Style margin{0x0002};
    static constexpr Style readOnly{0x0004};
    // The library's default: visible, auto-scroll, margin.
    static Style defaultStyle();
    // The limit of a new entry field, in bytes.
    static constexpr unsigned long defaultLimit = 32;

    IEntryField(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& rectangle = IRectangle(), const Style& style = defaultStyle());
    ~IEntryField() override;

    // Sets the text; a text beyond the limit is cut (at a character's end) to the
    // limit, as typing would stop there.
    IEntryField& setText(const IString& text);
    IString text() const;
    IEntryField& setLimit(unsigned long bytes);
    unsigned long limit() const;
    IEntryField& setAlignment(Alignment alignment);
    Alignment alignment() const { return alignment_; }

private:
    Alignment alignment_ = left;
};
