#include "clone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "book_files.h"
#include "checkbook.h"
#include "checkbook_window.h"
#include "descriptor.h"
#include "export.h"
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

// Where a clone writes, and what it puts aside when it does.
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

// A directory of the clone's own beside the target's files (made by mkdtemp), where the
// new table and descriptor are made whole before they replace anything, and where the
// target's old index files are moved aside; removed with all it holds.
class CloneWork {
public:
    explicit CloneWork(const std::string& directory)
    {
        std::string pattern = directory + ".kXXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    CloneWork(const CloneWork&) = delete;
    CloneWork& operator=(const CloneWork&) = delete;
    ~CloneWork()
    {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }

    bool ok() const { return !path_.empty(); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The new table, the new descriptor and a copy of the target's old descriptor.
    std::string table() const { return file("t.DBF"); }
    std::string descriptor() const { return file("d.KBK"); }
    std::string oldDescriptor() const { return file("o.KBK"); }

private:
    std::string path_;
};

// The target's table, open exclusively while the clone replaces it: another opener would
// go on writing the file that the clone puts aside, so the clone waits for none.
class HeldTable {
public:
    explicit HeldTable(const CloneTarget& target)
    {
        if (!target.tableExisted) return;
        int16_t status = 0;
        table_ = DbfOpen(target.tablePath.c_str(), TK_OPEN_EXCLUSIVE, &status);
        refused_ = table_ == nullptr || status != 0;
    }
    HeldTable(const HeldTable&) = delete;
    HeldTable& operator=(const HeldTable&) = delete;
    ~HeldTable()
    {
        if (table_ != nullptr) DbfClose(table_);
    }

    bool refused() const { return refused_; }

private:
    DbfTable* table_ = nullptr;
    bool refused_ = false;
};

// The file a descriptor write reaches: the one a symbolic link names, as the profile
// store writes it.
std::string resolvedPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

bool syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

void syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: the renames have happened either way
    ::close(fd);
}

// The new descriptor: the keys a new checkbook has, nothing of an earlier one.
bool writeDescriptor(const CloneTarget& target, const std::string& path)
{
    Descriptor descriptor(path);
    return descriptor.isOpen() &&
           descriptor.writeString(keys::database, lastComponent(target.tablePath)) &&
           descriptor.writeDouble(keys::version, 1.0) &&
           descriptor.writeString(keys::payee, target.names.payeeIndex) &&
           descriptor.writeString(keys::date, target.names.dateIndex) &&
           descriptor.writeString(keys::number, target.names.numberIndex);
}

// Puts the complete new files in place of the target's: its old index files aside, then
// the descriptor, then the table, each by a rename. A failed step undoes the earlier
// ones, so the target is either the clone or as it was.
bool commit(const CloneTarget& target, const CloneWork& work)
{
    std::vector<std::pair<std::string, std::string>> moved;  // (index, where it went)
    auto restoreIndexes = [&moved] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            ::rename(it->second.c_str(), it->first.c_str());
    };
    for (const std::string& index : target.staleIndexes) {
        const std::string aside = work.file("i" + std::to_string(moved.size()));
        if (::rename(index.c_str(), aside.c_str()) == 0)
            moved.emplace_back(index, aside);
        else if (errno != ENOENT) {  // ENOENT: named twice, moved already
            restoreIndexes();
            return false;
        }
    }
    const std::string descriptor = resolvedPath(target.descriptorPath);
    if (::rename(work.descriptor().c_str(), descriptor.c_str()) != 0) {
        restoreIndexes();
        return false;
    }
    if (::rename(work.table().c_str(), target.tablePath.c_str()) != 0) {
        if (target.descriptorExisted)
            ::rename(work.oldDescriptor().c_str(), descriptor.c_str());
        else
            ::unlink(descriptor.c_str());
        restoreIndexes();
        return false;
    }
    syncDirectory(target.names.directory);
    return true;
}

// All transactions: the target's old table (when there is one) with the live rows of the
// open table appended in its current index's order, the register's.
bool buildAll(DbfTable* table, const CloneTarget& target, const std::string& newTable)
{
    std::error_code error;
    if (target.tableExisted && !std::filesystem::copy_file(target.tablePath, newTable, error))
        return false;
    const int32_t copied = DbfCopyTo(table, newTable.c_str(), 0, nullptr);
    if (copied < 0) return false;
    if (!exists(newTable)) {
        // A table without records copies nothing and makes no file.
        std::vector<FldDef> fields = tableFields();
        int16_t status = 0;
        DbfTable* empty =
            DbfCreate(newTable.c_str(), int16_t(fields.size()), fields.data(), &status);
        if (empty == nullptr) return false;
        if (DbfClose(empty) != 0 || status != 0) return false;
    }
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

// Uncleared transactions: a new table of the open table's uncleared rows, in the order
// of the temporary index, and the offset row.
bool buildUncleared(DbfTable* table, const std::string& newTable)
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

    std::vector<FldDef> fields = tableFields();
    int16_t status = 0;
    DbfTable* copy = DbfCreate(newTable.c_str(), int16_t(fields.size()), fields.data(), &status);
    if (copy == nullptr) return false;
    bool written = status == 0;
    for (const ExportRow& row : rows) written = written && appendRow(copy, row);
    return DbfClose(copy) == 0 && written;
}

// Makes the new checkbook whole beside the target, then puts it in place.
bool cloneInto(DbfTable* table, const CloneTarget& target, bool all)
{
    CloneWork work(target.names.directory);
    if (!work.ok()) return false;
    const HeldTable held(target);
    if (held.refused()) return false;
    std::error_code error;
    return (all ? buildAll(table, target, work.table()) : buildUncleared(table, work.table())) &&
           syncFile(work.table()) && writeDescriptor(target, work.descriptor()) &&
           syncFile(work.descriptor()) &&
           (!target.descriptorExisted ||
            std::filesystem::copy_file(resolvedPath(target.descriptorPath), work.oldDescriptor(),
                                       error)) &&
           commit(target, work);
}

}  // namespace

void cloneCheckbook(const std::string& chosenPath, DbfTable* table, int all, IWindow* owner)
{
    bool done = false;
    if (table != nullptr && !chosenPath.empty()) {
        std::optional<CloneTarget> target = planTarget(chosenPath, table);
        done = target && cloneInto(table, *target, all != 0);
    }
    if (done) return;
    // The box is shown without the wait cursor, which has no nesting count.
    endWaitCursor();
    showProgramBox(owner, "Unable to clone the account", MB_OK | MB_ERROR);
}

}  // namespace checkbook
