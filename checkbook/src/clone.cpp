#include "clone.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "book_files.h"
#include "checkbook.h"
#include "checkbook_window.h"
#include "descriptor.h"
#include "export.h"
#include "made_files.h"
#include "names.h"
#include "numbers.h"
#include "program_state.h"
#include "register_view.h"
#include "rnqent.h"
#include "temporary_index.h"
#include "ui/message_box.h"

namespace checkbook {
namespace {

// The range of AMT (N 9 2) in cents: "-99999.99" to "999999.99".
constexpr int64_t kLowestAmountCents = -9999999;
constexpr int64_t kHighestAmountCents = 99999999;
// Dates move between the tables in their stored form.
constexpr const char* kStoredDateFormat = "CCYYMMDD";
constexpr const char* kBlankDate = "        ";

bool exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Where a clone writes, and what it must clear away first.
struct CloneTarget {
    BookNames names;
    std::string descriptorPath;
    std::string tablePath;  // the derived table, or its existing file in any case
    bool descriptorExisted = false;
    bool tableExisted = false;
    // Index files of an earlier checkbook of the name, which would not match the table.
    std::vector<std::string> staleIndexes;
};

// The target of a clone, or nothing when the clone must be refused before it touches
// anything: names that cannot serve, a file of the open checkbook, another checkbook's
// files, or something at the descriptor's name that is no checkbook of the derived table.
std::optional<CloneTarget> planTarget(const std::string& chosen, DbfTable* table)
{
    CloneTarget target;
    target.descriptorPath = descriptorPathFor(chosen);
    std::optional<BookNames> names = bookNamesFor(target.descriptorPath);
    if (!names) return std::nullopt;
    target.names = *names;
    const std::string& directory = names->directory;
    bool ambiguous = false;
    std::optional<std::string> existingTable = findCompanion(directory, names->table, &ambiguous);
    if (ambiguous) return std::nullopt;
    target.tablePath = existingTable.value_or(directory + names->table);
    target.tableExisted = existingTable.has_value();
    target.descriptorExisted = exists(target.descriptorPath);

    const std::vector<std::string> own = filesOfCheckbook(currentCheckbook, tablePathOf(table));
    if (isOneOf(target.descriptorPath, own) || isOneOf(target.tablePath, own)) return std::nullopt;

    const std::string* derivedIndexes[] = {&names->payeeIndex, &names->dateIndex,
                                           &names->numberIndex};
    if (!target.descriptorExisted) {
        // As New does: the files of another checkbook are never taken over.
        if (target.tableExisted) return std::nullopt;
        for (const std::string* index : derivedIndexes)
            if (existsInAnyCase(directory, *index)) return std::nullopt;
        return target;
    }
    std::vector<std::string> indexNames;
    {
        const Descriptor descriptor(target.descriptorPath);
        if (!descriptor.isOpen() || descriptor.readDouble(keys::version) != 1.0 ||
            !sameNameAnyCase(descriptor.readString(keys::database), names->table))
            return std::nullopt;
        for (const char* key : {keys::payee, keys::date, keys::number})
            indexNames.push_back(descriptor.readString(key));
    }
    for (const std::string* index : derivedIndexes) indexNames.push_back(*index);
    for (const std::string& name : indexNames) {
        if (!isIndexFileName(name)) continue;
        std::optional<std::string> found = findCompanion(directory, name, &ambiguous);
        if (ambiguous) return std::nullopt;
        if (!found) continue;
        if (isOneOf(*found, own)) return std::nullopt;
        target.staleIndexes.push_back(*found);
    }
    return target;
}

// The new descriptor: the keys a new checkbook has, nothing of an earlier one.
bool writeDescriptor(const CloneTarget& target, MadeFiles& made)
{
    Descriptor descriptor(target.descriptorPath);
    if (!descriptor.isOpen()) return false;
    if (!target.descriptorExisted) made.add(target.descriptorPath);
    return descriptor.clear() &&
           descriptor.writeString(keys::database, lastComponent(target.tablePath)) &&
           descriptor.writeDouble(keys::version, 1.0) &&
           descriptor.writeString(keys::payee, target.names.payeeIndex) &&
           descriptor.writeString(keys::date, target.names.dateIndex) &&
           descriptor.writeString(keys::number, target.names.numberIndex);
}

// Removes an earlier checkbook's indexes and writes the descriptor.
bool prepareTarget(const CloneTarget& target, MadeFiles& made)
{
    for (const std::string& index : target.staleIndexes)
        if (::unlink(index.c_str()) != 0 && errno != ENOENT) return false;
    return writeDescriptor(target, made);
}

bool cloneAll(DbfTable* table, const CloneTarget& target)
{
    MadeFiles made;
    if (!prepareTarget(target, made)) return false;
    if (!target.tableExisted) made.add(target.tablePath);
    // The copy visits the table in its current index's order: the register's.
    const int32_t copied = DbfCopyTo(table, target.tablePath.c_str(), 0, nullptr);
    if (copied < 0) return false;
    if (!exists(target.tablePath)) {
        // A table without records copies nothing and makes no file.
        std::vector<FldDef> fields = tableFields();
        int16_t status = 0;
        DbfTable* empty =
            DbfCreate(target.tablePath.c_str(), int16_t(fields.size()), fields.data(), &status);
        if (empty == nullptr) return false;
        if (DbfClose(empty) != 0 || status != 0) return false;
    }
    made.keep();
    return true;
}

// The uncleared transactions in the order of the temporary index (uncleared first, by
// check number) up to its first cleared one, and the total of all from there on.
bool readUncleared(DbfTable* table, std::vector<ExportRow>& rows, int64_t& clearedCents)
{
    clearedCents = 0;
    if (DbfTop(table) != 0) return false;
    if (!holdsLiveRecord(table)) return true;
    bool cleared = false;
    for (;;) {
        if (DbfDeleted(table) == 0) {
            ExportRow row = readExportRow(table);
            cleared = cleared || row.clear == "X";
            if (cleared)
                clearedCents += toCents(row.amount);
            else
                rows.push_back(std::move(row));
        }
        const SkipStatus skip = DbfSkip(table, 1);
        if (skip == TK_SKIP_BOTTOM) return true;
        if (skip != TK_SKIP_MOVED) return false;
    }
}

bool appendRow(DbfTable* table, const ExportRow& row)
{
    const std::string date =
        row.date.find_first_not_of(' ') == std::string::npos ? std::string(kBlankDate) : row.date;
    const std::string clear = row.clear.empty() ? std::string(" ") : row.clear;
    const double number = row.number;
    return FldRefReplaceNum(table, "NUM", &number) == 0 &&
           FldRefReplace(table, "DATE", date.c_str()) == 0 &&
           FldRefReplace(table, "PAYEE", row.payee.c_str()) == 0 &&
           FldRefReplace(table, "MEMO", row.memo.c_str()) == 0 &&
           FldRefReplace(table, "CLEAR", clear.c_str()) == 0 &&
           FldRefReplaceNum(table, "AMT", &row.amount) == 0 && DbfWriteRec(table, 0) == 0;
}

bool cloneUncleared(DbfTable* table, const CloneTarget& target)
{
    std::vector<ExportRow> rows;
    int64_t clearedCents = 0;
    {
        // Owners put the register's order, the date format and the temporary files back
        // however the reading ends.
        TemporaryIndex index(table);
        if (!index.ok()) return false;
        DateFormatScope dates(kStoredDateFormat);
        if (!readUncleared(table, rows, clearedCents)) return false;
    }
    if (clearedCents < kLowestAmountCents || clearedCents > kHighestAmountCents) return false;

    ExportRow offset;
    offset.date = todayStored();
    offset.payee = kOffsetPayee;
    offset.memo = kOffsetMemo;
    offset.clear = "X";
    offset.amount = double(clearedCents) / 100.0;
    rows.push_back(offset);

    MadeFiles made;
    if (!prepareTarget(target, made)) return false;
    if (!target.tableExisted) made.add(target.tablePath);
    std::vector<FldDef> fields = tableFields();
    int16_t status = 0;
    DbfTable* copy =
        DbfCreate(target.tablePath.c_str(), int16_t(fields.size()), fields.data(), &status);
    if (copy == nullptr) return false;
    bool written = status == 0;
    for (const ExportRow& row : rows) written = written && appendRow(copy, row);
    if (DbfClose(copy) != 0 || !written) return false;
    made.keep();
    return true;
}

}  // namespace

void cloneCheckbook(const std::string& chosenPath, DbfTable* table, int all, IWindow* owner)
{
    bool done = false;
    if (table != nullptr && !chosenPath.empty()) {
        std::optional<CloneTarget> target = planTarget(chosenPath, table);
        done = target && (all ? cloneAll(table, *target) : cloneUncleared(table, *target));
    }
    if (done) return;
    // The box is shown without the wait cursor, which has no nesting count.
    endWaitCursor();
    showProgramBox(owner, "Unable to clone the account", MB_OK | MB_ERROR);
}

}  // namespace checkbook
