#pragma once
// IPushButton: pressing it sends WM_COMMAND with its window id to its owner.
// A "~" in its text marks the next character as the mnemonic.

#include "ui/control.h"
#include "ui/export.h"

class KOBEL_UI_API IPushButton : public IControl {
public:
    static Style defaultStyle();

    IPushButton(unsigned long id, IWindow* parent, IWindow* owner,
                const IRectangle& rectangle = IRectangle(), const Style& style = defaultStyle());
    ~IPushButton() override;

    IPushButton& setText(const IString& text);
    // The text as set, "~" included.
    IString text() const;
    // The default button is pressed by Enter anywhere in its frame.
    IPushButton& enableDefault(Boolean on = true);
    IPushButton& disableDefault();
    Boolean isDefault() const;
    // Presses the button as the user would: its owner receives the command.
    IPushButton& click();

private:
    IString text_;
};
