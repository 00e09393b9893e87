#pragma once
// The balance dialog: asks for one amount (a new checkbook's opening balance, the bank
// statement's balance). A fixed-size frame with a caption, an entry and OK, run
// modally over its owner.

#include "ui/entry_field.h"
#include "ui/frame_window.h"
#include "ui/handler.h"
#include "ui/push_button.h"
#include "ui/static_text.h"

class BalanceHandler : public ICommandHandler {
public:
    ~BalanceHandler() override;

protected:
    // OK stores the entry's number and closes the dialog.
    Boolean command(ICommandEvent& event) override;
};

class DlgBalance : public IFrameWindow {
public:
    explicit DlgBalance(IWindow* owner);
    ~DlgBalance() override;

    // The amount OK stored; 0.0 until then.
    double value() const { return value_; }
    void setValue(double value) { value_ = value; }
    // The entry's text as it stands now.
    IString text() const { return entry_.text(); }

private:
    IPushButton okButton_;
    IEntryField entry_;
    IStaticText caption_;
    BalanceHandler handler_;
    double value_ = 0.0;
};
