#pragma once
// The checkbook store: a descriptor (*.KBK) naming a dBASE III table of transactions
// and three .NDX indexes beside it (by payee, by date, by number). A Checkbook names one
// descriptor for one operation; the open table and its index slots belong to the main
// window, which hands them to each operation.

#include <cstdint>
#include <string>
#include <vector>

#include "tabkit.h"
#include "transaction_object.h"
#include "ui/container.h"
#include "ui/string.h"
#include "ui/window.h"

// The table handle and index slots of an open checkbook; no table and every slot -1
// while none is open.
struct OpenCheckbook {
    DbfTable* table = nullptr;
    int16_t payeeSlot = -1;
    int16_t dateSlot = -1;
    int16_t numberSlot = -1;

    bool isOpen() const { return table != nullptr; }
    void forget() { *this = OpenCheckbook(); }
};

// A transaction as the transaction dialog hands it to the store.
struct TransactionRecord {
    std::string payee;   // at most the field's 240 bytes
    std::string memo;    // at most 80 bytes
    std::string date;    // "MM/DD/CCYY"
    int32_t number = 0;  // check number, 0 for none
    double amount = 0;   // as typed, normally not negative
    int32_t mode = 0;    // 1 check, 2 deposit, 3 withdrawal, 4 edit
    int32_t kind = 0;    // for an edit: 2 deposit, otherwise a check or withdrawal
    int16_t presetNumber = 0;
};

// Transaction modes and kinds.
inline constexpr int32_t kModeCheck = 1;
inline constexpr int32_t kModeDeposit = 2;
inline constexpr int32_t kModeWithdraw = 3;
inline constexpr int32_t kModeEdit = 4;

// The commands that void or remove a transaction.
inline constexpr unsigned long kCommandVoid = 405;
inline constexpr unsigned long kCommandRemove = 407;

// Descriptor keys.
namespace checkbook::keys {
inline constexpr const char* database = "database";
inline constexpr const char* version = "version";
inline constexpr const char* payee = "payee";
inline constexpr const char* date = "date";
inline constexpr const char* number = "number";
inline constexpr const char* sort = "sort";
inline constexpr const char* check = "check";
}  // namespace checkbook::keys

class Checkbook {
public:
    explicit Checkbook(IWindow* owner);

    void setFileName(const IString& descriptorPath);
    IString fileName() const;

    // Makes the descriptor, the table with its opening row and the three indexes, and
    // closes them again. Refuses (0) when the names cannot serve or any of the four
    // files exists already in any case; a failure removes what this create made.
    int create(OpenCheckbook& book, double openingBalance);
    // Opens the checkbook and loads the register. 1 open and loaded, 0 failed (`book`
    // then holds nothing); a descriptor of another version is refused with its own box.
    int open(ICnrCtl& container, TransactionObject*& lastAdded, OpenCheckbook& book);
    // The open without the register load.
    int openTable(OpenCheckbook& book);
    // Closes the table with its indexes; `book` holds nothing afterwards. 0 when the
    // table's close failed.
    int close(OpenCheckbook& book);

    // Appends a check, deposit or withdrawal (modes 1 to 3). 1 added, 0 failed.
    int addTransaction(const TransactionRecord& record, DbfTable* table);
    // Voids (405) or removes (407) the record after asking the user. 1 done or declined,
    // 0 failed or refused (a cleared transaction).
    int voidOrRemove(int32_t recordNumber, DbfTable* table, unsigned long commandId);
    // Writes the record's date, payee, memo and amount over a transaction that is not
    // cleared. 1 written, 0 failed or refused.
    int editTransaction(int32_t recordNumber, DbfTable* table, const TransactionRecord& record);

    // Whether the last add, void, remove or edit failed in a way the engine could not
    // take back, leaving the table and an index out of step: the caller rebuilds the
    // indexes (checkbook::mendIndexes) and reloads before it reports the failure.
    bool indexesOutOfStep() const { return outOfStep_; }

private:
    // A write's status, noting whether it left the indexes out of step; true for 0.
    bool written(int16_t status);

    IWindow* owner_;
    std::string path_;
    bool outOfStep_ = false;
};

namespace checkbook {

// The store's fixed texts and formats.
inline constexpr const char* kOpeningPayee = "!!Opening Balance";
inline constexpr const char* kVoidPayee = "*VOID*";
inline constexpr const char* kDateFormat = "MM/DD/CCYY";
inline constexpr std::size_t kVoidMemoBytes = 80;

// The key expressions of the three indexes.
inline constexpr const char* kPayeeKey = "PAYEE";
inline constexpr const char* kDateKey = "DTOS(DATE)+STR(NUM,6,0)";
inline constexpr const char* kNumberKey = "STR(NUM,6,0)+DTOS(DATE)";

// The first `limit` bytes of `text`, cut back to a character's end when the text is
// UTF-8 (other 8-bit text is one byte per character).
std::string cutText(const std::string& text, std::size_t limit);

// The path the table was opened under, however long; "" for no table.
std::string tablePathOf(DbfTable* table);

// The six field definitions of a checkbook table, in order.
std::vector<FldDef> tableFields();

// Today as "CCYYMMDD".
std::string todayStored();

// The status of a record write that failed and could not be taken back: the table and
// an index may differ until every index is rebuilt.
inline constexpr int16_t kIndexesOutOfStep = TK_ERR_OUT_OF_STEP;

// Every record write of the program: DbfWriteRec, unless a test has put a stand-in in
// its place (setRecordWriter returns the one it replaces; null puts DbfWriteRec back).
using RecordWriter = int16_t (*)(DbfTable* table, int32_t record);
RecordWriter setRecordWriter(RecordWriter writer);
int16_t writeRecord(DbfTable* table, int32_t record);

// Rebuilds every index open on `table` from the table. 1 when each was rebuilt.
int mendIndexes(DbfTable* table);

}  // namespace checkbook
