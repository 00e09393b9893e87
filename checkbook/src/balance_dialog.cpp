#include "balance_dialog.h"

#include "numbers.h"
#include "resources.h"

namespace {

constexpr unsigned long kOkId = 1;
constexpr unsigned long kEntryId = 511;
constexpr unsigned long kCaptionId = 510;
constexpr long kWidth = 300;
constexpr long kHeight = 150;

IFrameWindow::Style dialogStyle()
{
    return (IFrameWindow::defaultStyle() | IFrameWindow::dialogBackground |
            IFrameWindow::animated) &
           ~IFrameWindow::minimizeButton & ~IFrameWindow::maximizeButton &
           ~IFrameWindow::sizingBorder;
}

}  // namespace

BalanceHandler::~BalanceHandler() = default;

IBase::Boolean BalanceHandler::command(ICommandEvent& event)
{
    auto* dialog = dynamic_cast<DlgBalance*>(event.window());
    if (dialog == nullptr || event.commandId() != kOkId) return false;
    dialog->setValue(checkbook::parseDecimal(dialog->text().str()));
    dialog->close();
    return true;
}

DlgBalance::DlgBalance(IWindow* owner)
    : IFrameWindow(checkbook::kBalanceDialogId, nullptr, owner, IRectangle(10, 10, 10, 10),
                   dialogStyle(), "Enter Balance"),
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
    // Centred on the owner's size alone, wherever the owner stands.
    const ISize ownerSize = owner ? owner->size() : ISize();
    const long x = (ownerSize.width() - kWidth) / 2;
    const long y = (ownerSize.height() - kHeight) / 2;
    moveSizeTo(IRectangle(x, y, x + kWidth, y + kHeight));
    entry_.setAlignment(IEntryField::right);
    entry_.setFocus();
}

DlgBalance::~DlgBalance()
{
    handler_.stopHandlingEventsFor(this);
}
