// The commands that change, order or reconcile the open checkbook: Add, Void, Remove,
// Edit, Sort and Reconcile. Export and Clone refuse without an open checkbook and do
// nothing else yet.
#include <memory>

#include "commands.h"
#include "descriptor.h"
#include "numbers.h"
#include "register_view.h"
#include "resources.h"
#include "rnqent.h"
#include "transaction_dialog.h"

namespace checkbook {
namespace {

int32_t modeOf(unsigned long commandId)
{
    switch (commandId) {
        case cmdAddCheck:
            return kModeCheck;
        case cmdAddDeposit:
            return kModeDeposit;
        default:
            return kModeWithdraw;
    }
}

int16_t sortOrderOf(unsigned long commandId)
{
    switch (commandId) {
        case cmdSortPayee:
            return 1;
        case cmdSortDate:
            return 2;
        default:
            return 3;
    }
}

// The next check number the descriptor holds (0 when it holds none).
int16_t nextCheckNumber(CommandCall& call)
{
    Descriptor descriptor(call.holder.fileName().str());
    return descriptor.readShort(keys::check, 0);
}

void rememberCheckNumber(CommandCall& call, int32_t number)
{
    Descriptor descriptor(call.holder.fileName().str());
    // "check" is two bytes wide: after 32767 comes -32768.
    if (descriptor.isOpen()) descriptor.writeShort(keys::check, int16_t(uint16_t(number + 1)));
}

// The register row that holds the cursor; null in an empty register.
TransactionObject* cursorRow(CommandCall& call)
{
    return dynamic_cast<TransactionObject*>(call.window.registerContainer().cursoredObject());
}

// The record as its register row shows it, for the edit dialog.
TransactionRecord recordFromRow(const TransactionObject& row)
{
    TransactionRecord record;
    record.mode = kModeEdit;
    record.presetNumber = 0;
    record.number = parseInteger(row.number.str());
    record.payee = row.payee.str();
    record.date = row.date.str();
    record.memo = row.memo.str();
    const bool deposit = !row.deposit.isEmpty();
    record.amount = parseDecimal(deposit ? row.deposit.str() : row.withdraw.str());
    record.kind = deposit ? kModeDeposit : kModeWithdraw;
    return record;
}

// The dialog shows legacy 8-bit text converted (and may cut it to its limit): a text the
// user left as shown is written back as the record holds it, byte for byte.
void keepUnchangedTexts(DbfTable* table, int32_t recordNumber, const TransactionRecord& shown,
                        TransactionRecord& edited)
{
    if (DbfGo(table, recordNumber) != recordNumber) return;
    if (edited.payee == shown.payee) edited.payee = fieldText(table, "PAYEE");
    if (edited.memo == shown.memo) edited.memo = fieldText(table, "MEMO");
}

// After a failed change: where the engine could not take it back, the indexes are
// rebuilt from the table and the register reloaded, so that it shows what the table
// holds; then the failure is reported.
void reportFailedChange(CommandCall& call, const char* text)
{
    if (call.holder.indexesOutOfStep()) {
        RnqWaitCursor wait;
        mendIndexes(call.window.book().table);
        call.window.reload();
    }
    call.show(text);
}

}  // namespace

bool addTransaction(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    TransactionRecord record;
    record.mode = modeOf(call.commandId);
    record.presetNumber = record.mode == kModeCheck ? nextCheckNumber(call) : int16_t(0);
    DlgTransaction dialog(&call.window);
    dialog.setMode(record.mode);
    dialog.setNumber(record.presetNumber);
    dialog.showModally();
    if (!dialog.isOK()) return false;

    ICnrCtl& container = call.window.registerContainer();
    bool added = false;
    {
        RnqWaitCursor wait;
        dialog.readRecord(record);
        container.disableUpdate();
        added = call.holder.addTransaction(record, call.window.book().table) == 1;
        if (added) {
            if (record.mode == kModeCheck) rememberCheckNumber(call, record.number);
            call.window.reload(DbfRecno(call.window.book().table));  // the appended record
        } else {
            container.enableUpdate();
        }
    }
    if (!added) reportFailedChange(call, "Unable to add data to checkbook");
    return false;
}

bool voidOrRemoveTransaction(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    TransactionObject* row = cursorRow(call);
    if (row == nullptr) return false;
    const auto recordNumber = int32_t(row->recordNumber);
    if (!call.holder.voidOrRemove(recordNumber, call.window.book().table, call.commandId)) {
        reportFailedChange(call, "Did not void nor delete transaction");
        return false;
    }
    // A voided row stays where it was; a removed one leaves the cursor on the first row.
    call.window.reload(call.commandId == kCommandVoid ? recordNumber : 0);
    return true;
}

bool editTransaction(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    TransactionObject* row = cursorRow(call);
    if (row == nullptr) return false;
    if (row->cleared == IString("X")) {
        call.show("Unable to edit transaction");
        return false;
    }
    const auto recordNumber = int32_t(row->recordNumber);
    TransactionRecord record = recordFromRow(*row);
    DlgTransaction dialog(&call.window);
    dialog.setMode(kModeEdit);
    dialog.presetRecord(record);
    TransactionRecord shown = record;
    dialog.readRecord(shown);
    dialog.showModally();
    dialog.readRecord(record);
    if (!dialog.isOK()) return true;

    DbfTable* table = call.window.book().table;
    keepUnchangedTexts(table, recordNumber, shown, record);
    if (!call.holder.editTransaction(recordNumber, table, record)) {
        reportFailedChange(call, "Unable to edit transaction");
        return false;
    }
    call.window.reload(recordNumber);
    return true;
}

bool sortRegister(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    {
        Descriptor descriptor(call.holder.fileName().str());
        if (descriptor.isOpen()) descriptor.writeShort(keys::sort, sortOrderOf(call.commandId));
    }
    call.window.reload();
    return false;
}

bool reconcile(CommandCall& call)
{
    if (call.requireCheckbook()) call.window.reconcile();
    return true;
}

}  // namespace checkbook
