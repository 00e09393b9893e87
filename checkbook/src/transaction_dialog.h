#pragma once
// The transaction dialog: a check, deposit or withdrawal to add, or a transaction to
// change. A mode line, five entries (number, date, payee, amount, memo), OK and
// Cancel; run modally over the main window, which reads it into a TransactionRecord.

#include "checkbook.h"
#include "ui/entry_field.h"
#include "ui/frame_window.h"
#include "ui/handler.h"
#include "ui/push_button.h"
#include "ui/static_text.h"

class TransactionHandler : public ICommandHandler {
public:
    ~TransactionHandler() override;

protected:
    // OK and Cancel record which of them closed the dialog, and close it.
    Boolean command(ICommandEvent& event) override;
};

class DlgTransaction : public IFrameWindow {
public:
    explicit DlgTransaction(IWindow* owner);
    ~DlgTransaction() override;

    // The mode line (and for a deposit or withdrawal the payee) of mode 1 check,
    // 2 deposit, 3 withdrawal, 4 edit; any other mode changes nothing but the mode.
    void setMode(int32_t mode);
    int32_t mode() const { return mode_; }
    // The number entry shows the check number (cut to the entry's five characters).
    void setNumber(int16_t number);
    // The entries show the record's payee, memo, date, number and amount.
    void presetRecord(const TransactionRecord& record);
    // Whether OK closed the dialog.
    bool isOK() const { return ok_ != 0; }
    void setOK(bool ok) { ok_ = ok ? 1 : 0; }
    // Fills the record's payee, memo, date, number and amount from the entries.
    void readRecord(TransactionRecord& record) const;

private:
    int32_t ok_ = 0;
    TransactionHandler handler_;
    IPushButton okButton_;
    IPushButton cancelButton_;
    IStaticText numberLabel_;
    IStaticText modeLine_;
    IStaticText payeeLabel_;
    IStaticText dateLabel_;
    IStaticText amountLabel_;
    IStaticText memoLabel_;
    IEntryField number_;
    IEntryField date_;
    IEntryField payee_;
    IEntryField amount_;
    IEntryField memo_;
    int32_t mode_ = 0;
};

namespace checkbook {

// Window and control ids of the dialog.
inline constexpr unsigned long kTransactionDialogId = 4107;
inline constexpr unsigned long kTransactionOk = 1;
inline constexpr unsigned long kTransactionCancel = 2;
inline constexpr unsigned long kNumberEntryId = 502;
inline constexpr unsigned long kDateEntryId = 503;
inline constexpr unsigned long kPayeeEntryId = 504;
inline constexpr unsigned long kAmountEntryId = 505;
inline constexpr unsigned long kMemoEntryId = 506;
inline constexpr unsigned long kModeLineId = 507;

// Today as "MM/DD/CCYY", the dialog's preset date.
std::string todayShown();

}  // namespace checkbook
