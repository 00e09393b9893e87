/*
 * Lays out the transaction dialog, moves a transaction's values into and out of its entries, and
 * records how it was closed. A caller constructs it, calls setMode(), then setNumber() or
 * presetRecord(), and runs it modally. TransactionHandler receives the button commands, sets the
 * dialog's OK flag and closes it; the caller then checks isOK() and collects the entries with
 * readRecord(). The entries hold plain text throughout, and numbers are parsed only on reading.
 */
#include "transaction_dialog.h"

#include <cstdio>
#include <ctime>

#include "frame_styles.h"
#include "numbers.h"

using namespace checkbook;

namespace {

// The control rectangles in the constructor are fixed and reach 440 across and 220 in height, so
// they must be revised along with these measures.
constexpr long kWidth = 450;
constexpr long kHeight = 250;

IEntryField::Style entryStyle()
{
    // tabStop is added to the default style so that the Tab key stops at the entry.
    return IEntryField::defaultStyle() | IControl::tabStop;
}

void setUpLabel(IStaticText& label, const char* text, IStaticText::Alignment alignment,
                const IColor& background)
{
    label.setText(text);
    label.setAlignment(alignment);
    label.setBackgroundColor(background);
}

void setUpEntry(IEntryField& entry, unsigned long limit, IEntryField::Alignment alignment)
{
    entry.setLimit(limit);
    entry.setAlignment(alignment);
}

}  // namespace

namespace checkbook {

std::string todayShown()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900: month 2, day 5, year 124 gives "03/05/2024", ten
    // characters, which is just the limit of the date entry.
    std::snprintf(text, sizeof text, "%02d/%02d/%d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    return text;
}

}  // namespace checkbook

TransactionHandler::~TransactionHandler() = default;

IBase::Boolean TransactionHandler::command(ICommandEvent& event)
{
    auto* dialog = dynamic_cast<DlgTransaction*>(event.window());
    // Returning false, here and for other command ids, leaves the event unhandled for whoever
    // comes next.
    if (dialog == nullptr) return false;
    switch (event.commandId()) {
        case kTransactionOk:
            dialog->setOK(true);
            break;
        case kTransactionCancel:
            // Set explicitly, so that an earlier OK on the same dialog does not survive a Cancel.
            // A close by other means leaves the flag as it was, which is false at first.
            dialog->setOK(false);
            break;
        default:
            return false;
    }
    dialog->close();
    return true;
}

DlgTransaction::DlgTransaction(IWindow* owner)
    : IFrameWindow(kTransactionDialogId, nullptr, owner, IRectangle(10, 10, 10, 10), dialogStyle(),
                   "Add Transaction"),
      okButton_(kTransactionOk, this, this, IRectangle(160, 10, 210, 40)),
      cancelButton_(kTransactionCancel, this, this, IRectangle(230, 10, 290, 40)),
      numberLabel_(1, this, this, IRectangle(330, 200, 380, 220)),
      modeLine_(kModeLineId, this, this, IRectangle(10, 200, 440, 220)),
      payeeLabel_(2, this, this, IRectangle(10, 170, 350, 190)),
      dateLabel_(3, this, this, IRectangle(300, 170, 340, 190)),
      amountLabel_(4, this, this, IRectangle(330, 140, 380, 160)),
      memoLabel_(5, this, this, IRectangle(10, 110, 350, 130)),
      // Created in the order the user fills them in, which is their tab order.
      number_(kNumberEntryId, this, this, IRectangle(390, 200, 440, 220), entryStyle()),
      date_(kDateEntryId, this, this, IRectangle(350, 170, 440, 190), entryStyle()),
      payee_(kPayeeEntryId, this, this, IRectangle(10, 140, 330, 160), entryStyle()),
      amount_(kAmountEntryId, this, this, IRectangle(390, 140, 440, 160), entryStyle()),
      memo_(kMemoEntryId, this, this, IRectangle(10, 80, 330, 100), entryStyle())
{
    // Paired with the call in the destructor: handler_ is a member and is destroyed before the
    // IFrameWindow base, which must not keep a handler that is gone.
    handler_.handleEventsFor(this);
    okButton_.setText("~OK");
    okButton_.enableDefault();
    cancelButton_.setText("~Cancel");
    const IColor background = backgroundColor();
    setUpLabel(numberLabel_, "Number", IStaticText::centerRight, background);
    setUpLabel(modeLine_, "(type)", IStaticText::centerLeft, background);
    setUpLabel(payeeLabel_, "Payee", IStaticText::centerLeft, background);
    setUpLabel(dateLabel_, "Date", IStaticText::centerRight, background);
    setUpLabel(amountLabel_, "Amount", IStaticText::centerRight, background);
    setUpLabel(memoLabel_, "Memo", IStaticText::centerLeft, background);
    // The mode line spans the row of the number: its label stays in front of it.
    numberLabel_.positionOnTop();
    // Limits count characters: five hold numbers up to 99999, and nine hold an amount such as
    // 999999.99.
    setUpEntry(number_, 5, IEntryField::right);
    setUpEntry(date_, 10, IEntryField::left);
    setUpEntry(payee_, 240, IEntryField::left);
    setUpEntry(amount_, 9, IEntryField::right);
    setUpEntry(memo_, 80, IEntryField::left);
    date_.setText(todayShown());
    // The frame was created with an empty rectangle; only here does it get its real size and
    // place.
    moveSizeTo(centredOnOwnerSize(owner, kWidth, kHeight));
    number_.setFocus();
}

DlgTransaction::~DlgTransaction()
{
    handler_.stopHandlingEventsFor(this);
}

// Deposit and withdrawal overwrite the payee, so call this before presetRecord(). Check and edit
// leave the payee alone, including one that an earlier mode put there.
void DlgTransaction::setMode(int32_t mode)
{
    mode_ = mode;
    switch (mode) {
        case kModeCheck:
            modeLine_.setText("Add Check");
            break;
        case kModeDeposit:
            modeLine_.setText("Add Deposit");
            payee_.setText("Deposit");
            break;
        case kModeWithdraw:
            modeLine_.setText("Add Withdraw");
            payee_.setText("Withdraw");
            break;
        case kModeEdit:
            modeLine_.setText("Edit Transaction");
            break;
        default:
            break;
    }
}

void DlgTransaction::setNumber(int16_t number)
{
    number_.setText(std::to_string(number));
}

void DlgTransaction::presetRecord(const TransactionRecord& record)
{
    payee_.setText(record.payee);
    memo_.setText(record.memo);
    date_.setText(record.date);
    number_.setText(std::to_string(record.number));
    // The amount passes through whole cents, so the entry shows centsText()'s form of it, not a
    // raw double.
    amount_.setText(centsText(toCents(record.amount), 0));
}

// Only these five members are written; the mode, kind and preset number the caller put in the
// record stay. The OK flag is not consulted, so it can also be called before the dialog is shown,
// to learn what the entries made of a preset record.
void DlgTransaction::readRecord(TransactionRecord& record) const
{
    record.payee = payee_.text().str();
    record.memo = memo_.text().str();
    record.date = date_.text().str();
    record.number = parseInteger(number_.text().str());
    record.amount = parseDecimal(amount_.text().str());
}
