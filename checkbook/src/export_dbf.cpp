// The dBASE III export: the engine's copy of the table, which creates the output with the
// checkbook table's structure or appends to an existing table of that name. An existing
// table with index files of a checkbook's names beside it (OTHER.DBF, OTHE1.NDX to
// OTHE3.NDX) is another checkbook's: the rows are appended through a handle with those
// indexes open, so that its register shows them.
#include <optional>
#include <vector>

#include "export.h"
#include "export_source.h"
#include "names.h"

namespace checkbook {
namespace {

// The copy's other side given as an open table's handle.
constexpr int32_t kOpenTable = 3;

// The file the engine's copy appends to: the output path, with ".Dbf" when its name has
// no '.', found in any case; nothing when there is none (or more than one).
std::optional<std::string> existingTable(const std::string& outputPath, bool& ambiguous)
{
    std::string name = lastComponent(outputPath);
    if (name.find('.') == std::string::npos) name += ".Dbf";
    return findCompanion(directoryOf(outputPath), name, &ambiguous);
}

// The index files a checkbook of this table has by the naming rule, as found on disk.
// False when a name matches several files.
bool checkbookIndexes(const std::string& tablePath, std::vector<std::string>& found)
{
    const std::string table = lastComponent(tablePath);
    const std::string base = table.substr(0, table.rfind('.'));
    std::optional<BookNames> names = bookNamesFor(directoryOf(tablePath) + base + ".KBK");
    if (!names) return true;
    for (const std::string* index : {&names->payeeIndex, &names->dateIndex, &names->numberIndex}) {
        bool ambiguous = false;
        if (std::optional<std::string> path = findCompanion(names->directory, *index, &ambiguous))
            found.push_back(*path);
        if (ambiguous) return false;
    }
    return true;
}

// Appends the source's live records to `tablePath` with `indexes` open on it, each record
// with its keys. Nothing is written unless the table and every index open.
int appendKeepingIndexes(DbfTable* source, const std::string& tablePath,
                         const std::vector<std::string>& indexes)
{
    int16_t status = 0;
    DbfTable* target = DbfOpen(tablePath.c_str(), TK_OPEN_SHARED, &status);
    if (target == nullptr) return 0;
    bool opened = status == 0;
    for (const std::string& index : indexes)
        opened = opened && IndexOpen(target, index.c_str(), TK_INDEX_NDX) >= 0;
    const bool copied = opened && DbfCopyTo(source, target, kOpenTable, nullptr) >= 0;
    IndexCloseAll(target);
    const bool closed = DbfClose(target) == 0;
    return copied && closed ? 1 : 0;
}

}  // namespace

int exportDbf(ExportContext& context)
{
    if (context.outputIsOwnFile()) return 0;
    ExportSource source(context.sourcePath);
    if (!source.ok()) return 0;
    bool ambiguous = false;
    const std::optional<std::string> table = existingTable(context.outputPath, ambiguous);
    if (ambiguous) return 0;
    std::vector<std::string> indexes;
    if (table && !checkbookIndexes(*table, indexes)) return 0;
    if (!indexes.empty()) return appendKeepingIndexes(source.table(), *table, indexes);
    // The second handle has no index open: the copy runs in physical order, and it
    // leaves out removed records.
    return DbfCopyTo(source.table(), context.outputPath.c_str(), 0, nullptr) >= 0 ? 1 : 0;
}

}  // namespace checkbook
