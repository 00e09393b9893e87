/*
 * Builds the dialog, wires its handler and turns OK into a stored number. The constructor attaches
 * handler_ to the frame; OK then parses the entry into value_ and closes the frame, after which
 * the caller can read value().
 */
#include "balance_dialog.h"

#include "frame_styles.h"
#include "numbers.h"
#include "resources.h"

namespace {

constexpr unsigned long kOkId = 1;
constexpr unsigned long kEntryId = 511;
constexpr unsigned long kCaptionId = 510;
constexpr long kWidth = 300;
constexpr long kHeight = 150;

}  // namespace

BalanceHandler::~BalanceHandler() = default;

IBase::Boolean BalanceHandler::command(ICommandEvent& event)
{
    auto* dialog = dynamic_cast<DlgBalance*>(event.window());
    // False leaves the event to other handlers: it covers commands other than OK and windows that
    // are no DlgBalance.
    if (dialog == nullptr || event.commandId() != kOkId) return false;
    dialog->setValue(checkbook::parseDecimal(dialog->text().str()));
    dialog->close();
    return true;
}

DlgBalance::DlgBalance(IWindow* owner)
    : IFrameWindow(checkbook::kBalanceDialogId, nullptr, owner, IRectangle(10, 10, 10, 10),
                   checkbook::dialogStyle(), "Enter Balance"),
      okButton_(kOkId, this, this, IRectangle(100, 10, 200, 35)),
      entry_(kEntryId, this, this, IRectangle(10, 60, 290, 80)),
      caption_(kCaptionId, this, this, IRectangle(10, 90, 290, 110))
{
    handler_.handleEventsFor(this);
    okButton_.setText("~OK");
    okButton_.enableDefault();
    caption_.setAlignment(IStaticText::centerCenter);
    caption_.setText("Enter Balance");
    caption_.setBackgroundColor(backgroundColor());
    moveSizeTo(checkbook::centredOnOwnerSize(owner, kWidth, kHeight));
    entry_.setAlignment(IEntryField::right);
    entry_.setFocus();
}

DlgBalance::~DlgBalance()
{
    // Detached in the body, while handler_ and the frame both still exist; members are destroyed
    // after it.
    handler_.stopHandlingEventsFor(this);
}
