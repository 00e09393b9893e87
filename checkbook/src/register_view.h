#pragma once
// The register: the eight columns of the main window's container and the load that
// fills it from the open checkbook table, one row per live transaction in the order of
// the current index, each with the running balance up to and including itself.

#include <memory>
#include <string>
#include <vector>

#include "tabkit.h"
#include "transaction_object.h"
#include "ui/container.h"

namespace checkbook {

// The columns Number, Date, Payee, Memo, Deposit, Withdraw, Cleared and Balance, or
// the first `shown` of them (the reconcile list has no Balance).
class RegisterColumns {
public:
    static constexpr std::size_t count = 8;
    explicit RegisterColumns(std::size_t shown = count);
    // Adds the columns to the container in their order and shows its details view.
    void addTo(ICnrCtl& container);
    IContainerColumn& at(std::size_t index) { return *columns_[index]; }
    std::size_t size() const { return columns_.size(); }

private:
    std::vector<std::unique_ptr<IContainerColumn>> columns_;
};

// Sizes the Deposit and Withdraw columns of the container for every value the table's
// AMT field can hold.
void sizeAmountColumns(DbfTable* table, ICnrCtl& container);

// A row for the table's current record, with this balance text.
TransactionObject* rowForRecord(DbfTable* table, const std::string& balance);

// Appends a row for every live record of `table` in its current order; `lastAdded`
// is left on the last row. The caller has emptied the container and turned its
// updating off. A table without live records loads nothing.
void loadRegister(DbfTable* table, ICnrCtl& container, TransactionObject*& lastAdded);

// Text read from the table as the window layer shows it: UTF-8 as it is, any other
// 8-bit text as Latin-1.
std::string displayText(const std::string& bytes);

// A field's text as FldRefCopy gives it (trailing blanks dropped), sized from the field.
std::string fieldText(DbfTable* table, const char* field);
// A date field in the library's date format.
std::string fieldDate(DbfTable* table, const char* field);

// Whether the record buffer holds a live record after DbfTop, which also succeeds with
// a blank buffer when every record is hidden as deleted.
bool holdsLiveRecord(DbfTable* table);

}  // namespace checkbook
