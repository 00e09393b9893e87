/*
 * Runs a reconciliation: asks for the bank balance, puts a temporary index over the open table,
 * sums the cleared records and lists the uncleared ones in a modal window. Menu commands reach
 * setCleared through the handler; it writes the record first and only then adjusts the sum, the
 * row and the balance line. The index order, uncleared records before cleared ones, carries both
 * the sum and the list. buildIndex must come first, since it sets the table and index the other
 * steps use.
 */
#include "reconcile_window.h"

#include <array>

#include "balance_dialog.h"
#include "checkbook_window.h"
#include "frame_styles.h"
#include "numbers.h"
#include "program_state.h"
#include "resources.h"
#include "rnqent.h"
#include "ui/menu_bar.h"
#include "ui/message_box.h"
#include "ui/title.h"

using namespace checkbook;

namespace {

constexpr std::size_t kListColumns = 7;  // the register's, without Balance

// The widths the user gave the list's columns, for the next reconcile window while the
// program runs (0: none).
std::array<unsigned long, kListColumns>& rememberedWidths()
{
    static std::array<unsigned long, kListColumns> widths{};
    return widths;
}

// Only the exact text "X" counts as cleared; a blank or anything else is uncleared.
bool holdsCleared(DbfTable* table)
{
    return fieldText(table, "CLEAR") == "X";
}

}  // namespace

// ---- the handler -----------------------------------------------------------------

ReconcileHandler::~ReconcileHandler() = default;

IBase::Boolean ReconcileHandler::command(ICommandEvent& event)
{
    auto* window = dynamic_cast<ReconcileWindow*>(event.window());
    if (window == nullptr) return false;
    switch (event.commandId()) {
        case cmdClear:
            window->setCleared(1);
            return false;
        case cmdUnclear:
            window->setCleared(0);
            return false;
        case cmdCloseReconcile:
            window->close();
            return true;
        default:
            return false;
    }
}

// ---- the canvas ------------------------------------------------------------------

ReconcileCanvas::ReconcileCanvas(unsigned long id, IWindow* parent, IWindow* owner)
    : ISplitCanvas(id, parent, owner),
      balanceLine_(kBalanceLineId, this, this),
      columns_(kListColumns)
{
    setOrientation(ISplitCanvas::horizontalSplit);
    balanceLine_.setText("Bank Balance:");
    list_ = std::make_unique<ICnrCtl>(kRegisterId, this, this);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_.at(i).setUserWidth(rememberedWidths()[i]);
    columns_.addTo(*list_);
}

ReconcileCanvas::~ReconcileCanvas()
{
    // Runs while columns_ still exists. A column without a user width leaves the remembered one as
    // it was.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_.at(i).userWidth() != 0) rememberedWidths()[i] = columns_.at(i).userWidth();
}

// ---- the window ------------------------------------------------------------------

ReconcileWindow::ReconcileWindow()
    : IFrameWindow(IResourceId(kReconcileWindowId), nullptr, nullptr, IFrameWindow::nextShellRect(),
                   resourceWindowStyle()),
      canvas_(kReconcileCanvasId, this, this)
{
    handler_.handleEventsFor(this);
    {
        IMenuBar menu(IResourceId(kReconcileWindowId), this);
        // The wrapper ends with this block but the menu bar stays on the frame, so the wrapper
        // must not take the window with it.
        menu.setAutoDestroyWindow(false);
    }
    ITitle title(this, IResourceId(kReconcileWindowId));
    setClient(&canvas_);
    canvas_.setSplitWindowPercentage(&canvas_.balanceLine(), 10);
    canvas_.setSplitWindowPercentage(&canvas_.list(), 90);
}

ReconcileWindow::~ReconcileWindow()
{
    // handler_ and canvas_ are members and go before the frame base does, so both are detached
    // while they still exist.
    handler_.stopHandlingEventsFor(this);
    setClient(nullptr);
}

int ReconcileWindow::buildIndex(DbfTable* table)
{
    table_ = table;
    index_ = std::make_unique<TemporaryIndex>(table);
    if (index_->ok()) return 1;
    // An empty index_ makes setBalances sum nothing and loadUncleared list nothing.
    index_.reset();
    return 0;
}

void ReconcileWindow::releaseIndex()
{
    index_.reset();
}

void ReconcileWindow::setBalances(double bankBalance)
{
    bankCents_ = toCents(bankBalance);
    accountCents_ = 0;
    if (index_) {
        // The cleared records stand last in the index, so from the first "X" the loop runs to the
        // end without testing CLEAR again. Cleared amounts of 10.00 and -2.50 give 1000 - 250 =
        // 750 cents.
        const SeekStatus found = DbfSeek(table_, "X");
        if (found == TK_SEEK_FOUND || found == TK_SEEK_FOUND_SHORTER) {
            do accountCents_ += toCents(FldRefValue(table_, "AMT"));
            while (DbfSkip(table_, 1) == TK_SKIP_MOVED);
        }
    }
    showBalances();
}

void ReconcileWindow::showBalances()
{
    // A bank balance of 10000 cents and an account balance of 7550 show "100.00", " 75.50" and a
    // difference of " 24.50".
    const std::string line = "Bank Balance: " + centsText(bankCents_, 6) +
                             " Account Balance: " + centsText(accountCents_, 6) +
                             " Difference: " + centsText(bankCents_ - accountCents_, 6);
    canvas_.balanceLine().setText(line);
}

void ReconcileWindow::loadUncleared()
{
    ICnrCtl& rows = list();
    if (table_) sizeAmountColumns(table_, rows);
    if (index_ && DbfTop(table_) == 0 && holdsLiveRecord(table_)) {
        do {
            if (holdsCleared(table_)) break;  // the cleared part follows
            // The balance text is empty because this list has no Balance column.
            TransactionObject* row = rowForRecord(table_, std::string());
            canvas_.lastAdded() = row;
            rows.addObject(row);
        } while (DbfSkip(table_, 1) == TK_SKIP_MOVED);
    }
    rows.refresh(false);
}

// Deletes every row object, so a row pointer taken before the call is dead after it; the record
// number is passed by value and survives. The account balance is summed afresh from the table,
// whatever the failed write left there.
void ReconcileWindow::reloadMended(uint32_t record)
{
    mendIndexes(table_);
    ICnrCtl& rows = list();
    rows.disableUpdate();
    rows.deleteAllObjects();
    canvas_.lastAdded() = nullptr;
    setBalances(double(bankCents_) / 100.0);
    loadUncleared();
    // The cursor stays on the row written where it is still listed, else the first.
    for (unsigned long i = 0; i < rows.objectCount(); ++i)
        if (auto* row = dynamic_cast<TransactionObject*>(rows.objectAt(i));
            row != nullptr && row->recordNumber == record)
            rows.setCursor(row);
    if (ICnrObj* cursor = rows.cursoredObject()) rows.scrollToObject(cursor);
    rows.enableUpdate();
    rows.setFocus();
}

void ReconcileWindow::fail(const char* text)
{
    endWaitCursor();
    IMessageBox box(this);
    box.show(text, MB_OK | MB_ERROR | MB_MOVEABLE);
}

void ReconcileWindow::setCleared(int flag)
{
    RnqWaitCursor wait;
    ICnrCtl& rows = list();
    auto* old = dynamic_cast<TransactionObject*>(rows.cursoredObject());
    if (old == nullptr || table_ == nullptr) return;
    const auto record = int32_t(old->recordNumber);
    if (DbfGo(table_, record) != record) return fail("Unable to find record");
    const bool clear = flag != 0;
    int64_t change = 0;
    // When the mark already stands as asked, change stays 0, so a second Clear does not count the
    // amount twice. Clearing a withdrawal of 25.00 (AMT -25.00) gives -2500 cents, unclearing it
    // +2500.
    if (holdsCleared(table_) != clear) {
        if (FldRefReplace(table_, "CLEAR", clear ? "X" : " ") != 0)
            return fail("Unable to replace record");
        const int64_t amount = toCents(FldRefValue(table_, "AMT"));
        change = clear ? amount : -amount;
    }
    if (const int16_t status = writeRecord(table_, record); status != 0) {
        // Nothing may use `old` after reloadMended, which has deleted it.
        if (status == kIndexesOutOfStep) reloadMended(old->recordNumber);
        return fail("Unable to write record");
    }
    accountCents_ += change;

    // The old row goes by its pointer: whatever the selection holds, exactly the row
    // that held the cursor is replaced.
    rows.disableUpdate();
    // The row stays listed with its new mark, so the user can still reverse it; only the next
    // loadUncleared leaves cleared records out.
    auto* replacement =
        new TransactionObject(old->number, old->date, old->payee, old->memo, old->deposit,
                              old->withdraw, clear ? "X" : " ", IString(), old->recordNumber);
    rows.addObjectAfter(replacement, old);
    // lastAdded must not go on pointing at the row deleted next. The old row also had to live
    // until here, as the source of the texts and the place to insert after.
    if (canvas_.lastAdded() == old) canvas_.lastAdded() = replacement;
    delete old;
    rows.setCursor(replacement);
    rows.scrollToObject(replacement);
    rows.enableUpdate();
    rows.refresh(false);
    rows.setFocus();  // the arrow keys go on moving the cursor
    showBalances();
}

// ---- the reconciliation ------------------------------------------------------------

void CheckbookWindow::reconcile()
{
    if (!book_.isOpen() || currentCheckbook == NO_CHECKBOOK) return;
    DlgBalance balance(this);
    {
        ReconcileWindow window;
        balance.showModally();
        // The list shows dates as the register does, whatever set the format before.
        DateFormatScope format(kDateFormat);
        if (!window.buildIndex(book_.table)) {
            showProgramBox(this, "Unable to build index", MB_OK | MB_ERROR);
            return;
        }
        window.setBalances(balance.value());
        window.loadUncleared();
        // The list takes the keys from the start (the frame's focus would stop at the
        // canvas that holds it).
        window.list().setFocus();
        window.showModally();
        // The temporary index goes before the register is read again, so that reload finds the
        // table's earlier index current.
        window.releaseIndex();
    }
    // The register's rows still show the cleared marks from before the window, so they are loaded
    // again.
    reload();
    setFocus();
}
