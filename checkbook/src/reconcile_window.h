#pragma once
// The reconcile window: the uncleared transactions of the open checkbook under a line
// with the bank balance, the account's cleared balance and their difference. Clear and
// Unclear write a transaction's cleared mark at once and keep the line current.

#include <memory>
#include <optional>

#include "register_view.h"
#include "tabkit.h"
#include "temporary_index.h"
#include "ui/container.h"
#include "ui/frame_window.h"
#include "ui/handler.h"
#include "ui/split_canvas.h"
#include "ui/static_text.h"

class ReconcileHandler : public ICommandHandler {
public:
    ~ReconcileHandler() override;

protected:
    // Clear, Unclear and Close of menu 4104.
    Boolean command(ICommandEvent& event) override;
};

// The window's client: the balance line above the list.
class ReconcileCanvas : public ISplitCanvas {
public:
    ReconcileCanvas(unsigned long id, IWindow* parent, IWindow* owner);
    ~ReconcileCanvas() override;

    ICnrCtl& list() { return *list_; }
    IStaticText& balanceLine() { return balanceLine_; }
    TransactionObject*& lastAdded() { return lastAdded_; }

private:
    IStaticText balanceLine_;
    checkbook::RegisterColumns columns_;  // outlive the list that shows them
    std::unique_ptr<ICnrCtl> list_;
    TransactionObject* lastAdded_ = nullptr;
};

class ReconcileWindow : public IFrameWindow {
public:
    // Builds the hidden window with its canvas, list and handler.
    ReconcileWindow();
    ~ReconcileWindow() override;

    // Builds the temporary index over `table` (borrowed) and makes it current. 1 built,
    // 0 failed (nothing is left on disk then).
    int buildIndex(DbfTable* table);
    // Keeps the bank balance, sums the cleared transactions and shows the balance line.
    void setBalances(double bankBalance);
    // Fills the list with the uncleared transactions, checks by number.
    void loadUncleared();
    // Clears (1) or unclears (0) the transaction of the row that holds the cursor.
    void setCleared(int flag);
    // Closes and removes the temporary index; the table's earlier index is current again.
    void releaseIndex();

    ICnrCtl& list() { return canvas_.list(); }
    IString balanceLine() { return canvas_.balanceLine().text(); }
    // The balances in whole cents.
    int64_t bankCents() const { return bankCents_; }
    int64_t accountCents() const { return accountCents_; }
    const checkbook::TemporaryIndex* temporaryIndex() const { return index_.get(); }

private:
    void showBalances();
    // After a write the engine could not take back: rebuilds the table's indexes, the
    // temporary one included, and fills the list and the balances again; the cursor on
    // `record`'s row where it is still listed.
    void reloadMended(uint32_t record);
    // Ends the wait pointer and tells the user, in a box of this window.
    void fail(const char* text);

    ReconcileHandler handler_;
    // Whole cents: sums of doubles drift and would show "-0.00".
    int64_t bankCents_ = 0;
    int64_t accountCents_ = 0;
    ReconcileCanvas canvas_;
    std::unique_ptr<checkbook::TemporaryIndex> index_;
    DbfTable* table_ = nullptr;
};
