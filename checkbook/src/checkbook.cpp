/*
 * Keeps one checkbook as a descriptor, a DBF table and three .NDX indexes, and turns register
 * actions into record writes. The descriptor at path_ names the other files; create makes the set
 * and closes it again, while openTable finds the files and fills an OpenCheckbook with the table
 * and its index slots. Changes work on that table's record buffer: position, fill fields, then
 * write, stopping at the first refusal so that no half-filled record is written. Results are 1 or
 * 0, with outOfStep_ marking one special kind of failed write.
 */
#include "checkbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "descriptor.h"
#include "made_files.h"
#include "names.h"
#include "program_state.h"
#include "register_view.h"
#include "ui/message_box.h"

namespace checkbook {
namespace {

// Takes the name for this create: made empty and exclusively, so that two creates (or
// another program) never share a file; the engine then writes over the empty file.
bool reserve(const std::string& path, MadeFiles& made)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    // Recorded only after the exclusive open succeeded, so a file that was already there never
    // enters the list of files this create made.
    made.add(path);
    return true;
}

// Whether another opener holds the file under the engine's exclusive share mode (a
// write lock on its share-mode byte), which a second open must respect.
bool heldExclusively(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // unreadable: nothing may replace it either
    // The zeroed struct matters: the F_OFD_ commands require l_pid to be 0. The query takes no
    // lock; it overwrites probe with a conflicting lock, or sets l_type to F_UNLCK when a read
    // lock would be granted. A read lock conflicts only with a write lock, so other shared openers
    // do not count. A failed query counts as held.
    struct flock probe = {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = off_t(1) << 62;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Clean-up for the failure paths of create and openTable: results are ignored because the caller
// already returns 0. Indexes are closed while their table is still open, and the book is forgotten
// so that no stale handle stays in it.
void closeTable(OpenCheckbook& book)
{
    if (book.table != nullptr) {
        IndexCloseAll(book.table);
        DbfClose(book.table);
    }
    book.forget();
}

// Opens the index a descriptor value names, or creates it again when it is missing
// or is no usable .NDX; never when another program holds it.
int16_t openIndex(DbfTable* table, const std::string& directory, const std::string& name,
                  const char* expression)
{
    if (!isIndexFileName(name)) return -1;
    bool ambiguous = false;
    std::optional<std::string> found = findCompanion(directory, name, &ambiguous);
    if (ambiguous) return -1;
    if (!found) return IndexCreate(table, (directory + name).c_str(), expression, TK_INDEX_NDX);
    const int16_t slot = IndexOpen(table, found->c_str(), TK_INDEX_NDX);
    // Creating again would replace the file, so it happens only after a failed open and a probe
    // that finds no exclusive holder. Otherwise the negative slot goes back and openTable gives up
    // the whole book.
    if (slot >= 0 || heldExclusively(*found)) return slot;
    return IndexCreate(table, found->c_str(), expression, TK_INDEX_NDX);
}

int16_t replaceText(DbfTable* table, const char* field, const std::string& text)
{
    // A text longer than its field would be cut without a word: refuse it instead.
    const int16_t width = FldRefWidth(table, field);
    // The size is in bytes, not characters: an 81-byte memo is refused for the 80-byte MEMO field
    // even if it shows fewer characters. A negative width, meaning no usable field, is refused the
    // same way, and is tested first because the cast to size_t would make it huge.
    if (width < 0 || text.size() > std::size_t(width)) return TK_ERR_TOO_WIDE;
    return FldRefReplace(table, field, text.c_str());
}

// The engine reads a date text by the positions of its picture and never checks the
// digits: "03/15/24" would give the century 24 and the year 00. Only two digits of month,
// two of day and four of year, at the picture's places, are taken.
int16_t replaceDate(DbfTable* table, const char* field, const std::string& text)
{
    const std::string_view picture = kDateFormat;
    if (text.size() != picture.size()) return TK_ERR_DATE;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const bool letter =
            picture[i] == 'M' || picture[i] == 'D' || picture[i] == 'C' || picture[i] == 'Y';
        // Picture letters demand a digit and other places demand the picture's own character, so
        // "03-15-2024" fails at its first dash where the picture has a slash.
        if (letter ? (text[i] < '0' || text[i] > '9') : text[i] != picture[i]) return TK_ERR_DATE;
    }
    return FldRefReplaceDate(table, field, text.c_str());
}

int16_t replaceNumber(DbfTable* table, const char* field, double value)
{
    return FldRefReplaceNum(table, field, &value);
}

bool isCleared(DbfTable* table)
{
    return fieldText(table, "CLEAR") == "X";
}

FldDef fieldDef(const char* name, char type, int16_t width, int16_t decimals)
{
    FldDef def = {};
    // Copying at most one byte less than the array leaves the final zero from the initialiser in
    // place, so the name is always terminated.
    std::strncpy(def.name, name, sizeof def.name - 1);
    def.type = type;
    def.width = width;
    def.decimals = decimals;
    return def;
}

// Shared by the whole program and changed only through setRecordWriter, which returns the previous
// writer so that a caller can put it back. Adds, edits and voids go through it by way of
// writeRecord; create's opening record and deletions do not.
RecordWriter recordWriter = nullptr;  // null: DbfWriteRec

}  // namespace

RecordWriter setRecordWriter(RecordWriter writer)
{
    const RecordWriter previous = recordWriter;
    recordWriter = writer;
    return previous;
}

int16_t writeRecord(DbfTable* table, int32_t record)
{
    return recordWriter ? recordWriter(table, record) : DbfWriteRec(table, record);
}

int mendIndexes(DbfTable* table)
{
    if (table == nullptr) return 0;
    bool mended = true;
    // A failing slot does not stop the loop: the remaining indexes are still rebuilt, and the
    // failure shows only in the result.
    for (int16_t slot = 0; slot < 16; ++slot) {
        const int16_t status = IndexReindex(table, slot);
        // -1: beyond the slots in use; -115: a closed slot.
        if (status != 0 && status != -1 && status != TK_ERR_NO_SLOT) mended = false;
    }
    return mended ? 1 : 0;
}

std::vector<FldDef> tableFields()
{
    // The functions below address these fields by name, so a renamed field must change there too.
    // Widths are stored characters, sign and point included: AMT's nine hold 999999.99 but on the
    // negative side only -99999.99.
    return {fieldDef("NUM", 'N', 6, 0),     fieldDef("DATE", 'D', 8, 0),
            fieldDef("PAYEE", 'C', 240, 0), fieldDef("AMT", 'N', 9, 2),
            fieldDef("MEMO", 'C', 80, 0),   fieldDef("CLEAR", 'C', 1, 0)};
}

std::string cutText(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) return text;
    // Only a UTF-8 text has characters of several bytes; a legacy text is cut anywhere.
    if (displayText(text) != text) return text.substr(0, limit);
    // Steps back while the first byte to be dropped is a continuation byte. With limit 3, "ab"
    // followed by a two-byte character is four bytes long; byte 3 is a continuation, byte 2 is a
    // lead byte, so end becomes 2 and "ab" is returned.
    std::size_t end = limit;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string tablePathOf(DbfTable* table)
{
    if (table == nullptr) return std::string();
    // The first call, without a buffer, asks for the length; the second must report the same
    // length or the path is given up as empty. The extra byte is room for the terminating zero and
    // is trimmed off afterwards.
    const int32_t length = DbfName(table, nullptr, 0);
    if (length <= 0) return std::string();
    std::string path(std::size_t(length) + 1, '\0');
    if (DbfName(table, path.data(), uint32_t(path.size())) != length) return std::string();
    path.resize(std::size_t(length));
    return path;
}

std::string todayStored()
{
    // Gives the local date in the stored form of a D field: 15 March 2024 has tm_year 124 and
    // tm_mon 2 and becomes "20240315". create stores it with the plain text replace, so it does
    // not depend on the date picture.
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

}  // namespace checkbook

using namespace checkbook;

Checkbook::Checkbook(IWindow* owner) : owner_(owner), path_(NO_CHECKBOOK) {}

void Checkbook::setFileName(const IString& descriptorPath)
{
    path_ = descriptorPath.str();
}

IString Checkbook::fileName() const
{
    return IString(path_);
}

// Returns 1 only when every file was made, the opening record written and everything closed. Even
// then the book comes back forgotten, so the caller must open the checkbook before using it.
int Checkbook::create(OpenCheckbook& book, double openingBalance)
{
    book.forget();
    if (path_.empty() || path_ == NO_CHECKBOOK) return 0;
    std::optional<BookNames> names = bookNamesFor(path_);
    if (!names) return 0;
    const std::string* companions[] = {&names->table, &names->payeeIndex, &names->dateIndex,
                                       &names->numberIndex};
    // Another checkbook's files (CHECK1.KBK and CHECK2.KBK derive the same indexes) or
    // a table of the name are never taken over.
    for (const std::string* name : companions)
        if (existsInAnyCase(names->directory, *name)) return 0;
    // Declared before the descriptor, so it is destroyed after it on every return. Only the keep()
    // at the very end, past all failure checks, confirms the files.
    MadeFiles made;
    for (const std::string* name : companions)
        if (!reserve(names->directory + *name, made)) return 0;

    // Must be asked before the Descriptor is constructed, while the answer still tells whether the
    // file was there beforehand. A descriptor that already existed is not counted among the files
    // made here.
    const bool descriptorExisted = ::access(path_.c_str(), F_OK) == 0;
    Descriptor descriptor(path_);
    if (!descriptor.isOpen()) return 0;
    if (!descriptorExisted) made.add(path_);
    // A descriptor written over keeps nothing of its earlier checkbook.
    if (!descriptor.clear() || !descriptor.writeString(keys::database, names->table) ||
        !descriptor.writeDouble(keys::version, 1.0))
        return 0;

    std::vector<FldDef> fields = tableFields();
    int16_t status = 0;
    const std::string tablePath = names->directory + names->table;
    book.table = DbfCreate(tablePath.c_str(), int16_t(fields.size()), fields.data(), &status);
    if (book.table == nullptr || status != 0) {
        closeTable(book);
        return 0;
    }
    struct IndexSpec {
        const char* key;
        const std::string& name;
        const char* expression;
        int16_t& slot;
    } indexes[] = {{keys::payee, names->payeeIndex, kPayeeKey, book.payeeSlot},
                   {keys::date, names->dateIndex, kDateKey, book.dateSlot},
                   {keys::number, names->numberIndex, kNumberKey, book.numberSlot}};
    // Each name goes into the descriptor before its index is created; if that write fails, the
    // slot becomes -1 and the create ends. The slots are references into book, so they are filled
    // in directly.
    for (IndexSpec& index : indexes) {
        index.slot = descriptor.writeString(index.key, index.name)
                         ? IndexCreate(book.table, (names->directory + index.name).c_str(),
                                       index.expression, TK_INDEX_NDX)
                         : int16_t(-1);
        if (index.slot < 0) {
            closeTable(book);
            return 0;
        }
    }

    const std::string today = todayStored();
    // Record 0 means append. The opening record is marked cleared, which makes editTransaction and
    // voidOrRemove refuse it later.
    const bool written = FldRefReplace(book.table, "PAYEE", kOpeningPayee) == 0 &&
                         FldRefReplace(book.table, "DATE", today.c_str()) == 0 &&
                         replaceNumber(book.table, "AMT", openingBalance) == 0 &&
                         FldRefReplace(book.table, "CLEAR", "X") == 0 &&
                         DbfWriteRec(book.table, 0) == 0;
    const bool closed = IndexCloseAll(book.table) == 0 && DbfClose(book.table) == 0;
    book.forget();
    if (!written || !closed) return 0;
    made.keep();
    return 1;
}

int Checkbook::openTable(OpenCheckbook& book)
{
    book.forget();
    Descriptor descriptor(path_);
    // The exact comparison works because create writes 1.0, which a double holds exactly. This is
    // the only failure here that shows a message; the others just return 0.
    if (descriptor.readDouble(keys::version) != 1.0) {
        IMessageBox box(owner_);
        box.show("Incorrect version of data file", MB_OK | MB_ERROR | MB_MOVEABLE);
        return 0;
    }
    const std::string directory = directoryOf(path_);
    const std::string tableName = descriptor.readString(keys::database);
    if (!isPlainFileName(tableName)) return 0;
    bool ambiguous = false;
    std::optional<std::string> tablePath = findCompanion(directory, tableName, &ambiguous);
    if (ambiguous) return 0;
    int16_t status = 0;
    book.table =
        DbfOpen(tablePath.value_or(directory + tableName).c_str(), TK_OPEN_SHARED, &status);
    if (book.table == nullptr || status != 0) {
        closeTable(book);
        return 0;
    }
    struct IndexSpec {
        const char* key;
        const char* expression;
        int16_t& slot;
    } indexes[] = {{keys::payee, kPayeeKey, book.payeeSlot},
                   {keys::date, kDateKey, book.dateSlot},
                   {keys::number, kNumberKey, book.numberSlot}};
    // All three indexes must open or be made again; one failure closes the table too, so a book is
    // never left open with an index missing.
    for (IndexSpec& index : indexes) {
        index.slot =
            openIndex(book.table, directory, descriptor.readString(index.key), index.expression);
        if (index.slot < 0) {
            closeTable(book);
            return 0;
        }
    }
    switch (descriptor.readShort(keys::sort, -1)) {
        case 1:
            IndexSetCurrent(book.table, book.payeeSlot);
            break;
        case 2:
            IndexSetCurrent(book.table, book.dateSlot);
            break;
        case 3:
            IndexSetCurrent(book.table, book.numberSlot);
            break;
        default:
            break;  // the number index, opened last, stays current
    }
    // Neither setting takes a table, so they are not tied to this book. That is why addTransaction
    // and editTransaction set the date format again before they store a date.
    SetDbfDateFormat(kDateFormat);
    DbfSetDeleted(1);
    return 1;
}

int Checkbook::open(ICnrCtl& container, TransactionObject*& lastAdded, OpenCheckbook& book)
{
    if (!openTable(book)) return 0;
    loadRegister(book.table, container, lastAdded);
    return 1;
}

int Checkbook::close(OpenCheckbook& book)
{
    // A book that is not open counts as closed. The book is forgotten even if DbfClose fails, so a
    // second call returns 1.
    if (book.table == nullptr) return 1;
    IndexCloseAll(book.table);
    const bool closed = DbfClose(book.table) == 0;
    book.forget();
    return closed ? 1 : 0;
}

bool Checkbook::written(int16_t status)
{
    // An out-of-step status is still a failure to the caller, but the flag sets it apart from a
    // write that failed in another way.
    outOfStep_ = status == kIndexesOutOfStep;
    return status == 0;
}

int Checkbook::addTransaction(const TransactionRecord& record, DbfTable* table)
{
    // Cleared before any early return, so the flag never describes an earlier operation.
    outOfStep_ = false;
    if (table == nullptr || record.mode < kModeCheck || record.mode > kModeWithdraw) return 0;
    SetDbfDateFormat(kDateFormat);
    // The sign carries the direction: a check for 12.34 is stored as -12.34, a deposit for 12.34
    // as 12.34.
    const double amount = record.mode == kModeDeposit ? record.amount : -record.amount;
    const bool filled = replaceNumber(table, "NUM", double(record.number)) == 0 &&
                        replaceDate(table, "DATE", record.date) == 0 &&
                        replaceText(table, "PAYEE", record.payee) == 0 &&
                        replaceNumber(table, "AMT", amount) == 0 &&
                        replaceText(table, "MEMO", record.memo) == 0 &&
                        FldRefReplace(table, "CLEAR", " ") == 0;
    return filled && written(writeRecord(table, 0)) ? 1 : 0;
}

int Checkbook::voidOrRemove(int32_t recordNumber, DbfTable* table, unsigned long commandId)
{
    outOfStep_ = false;
    if (table == nullptr || recordNumber <= 0 ||
        (commandId != kCommandVoid && commandId != kCommandRemove))
        return 0;
    if (DbfGo(table, recordNumber) != recordNumber) return 0;
    if (isCleared(table)) return 0;
    IMessageBox box(owner_);
    // Any answer but yes returns 1 with the table untouched, so 1 does not prove that the
    // transaction was voided or removed.
    if (box.show("Are you sure you wish to void or delete this transaction?",
                 MB_YESNO | MB_DEFBUTTON2 | MB_WARNING | MB_MOVEABLE) != IMessageBox::yes)
        return 1;
    if (commandId == kCommandRemove) return written(DbfDelete(table, recordNumber)) ? 1 : 0;
    // Read before PAYEE is overwritten, and cut because a payee may take 240 bytes while MEMO
    // holds 80 and replaceText refuses anything longer. The voided record keeps its number and
    // date, and its X bars further edits or voids.
    const std::string oldPayee = cutText(fieldText(table, "PAYEE"), kVoidMemoBytes);
    const bool filled = FldRefReplace(table, "PAYEE", kVoidPayee) == 0 &&
                        replaceText(table, "MEMO", oldPayee) == 0 &&
                        FldRefReplace(table, "CLEAR", "X") == 0 &&
                        replaceNumber(table, "AMT", 0.0) == 0;
    return filled && written(writeRecord(table, recordNumber)) ? 1 : 0;
}

int Checkbook::editTransaction(int32_t recordNumber, DbfTable* table,
                               const TransactionRecord& record)
{
    outOfStep_ = false;
    if (table == nullptr || recordNumber <= 0) return 0;
    if (DbfGo(table, recordNumber) != recordNumber || isCleared(table)) return 0;
    SetDbfDateFormat(kDateFormat);
    const double amount = record.kind == kModeDeposit ? record.amount : -record.amount;
    // NUM and CLEAR are not replaced: they keep the values that DbfGo brought into the record
    // buffer.
    const bool filled = replaceDate(table, "DATE", record.date) == 0 &&
                        replaceText(table, "PAYEE", record.payee) == 0 &&
                        replaceText(table, "MEMO", record.memo) == 0 &&
                        replaceNumber(table, "AMT", amount) == 0;
    return filled && written(writeRecord(table, recordNumber)) ? 1 : 0;
}
