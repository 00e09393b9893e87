/*
 * Settles whether an export may write to its output path, and turns the table's current record
 * into a plain row. The context gathers the paths the output must not name, and an exporter asks
 * it before opening anything. ExportSource then owns the second table handle, and readExportRow
 * converts whatever record that handle is positioned on.
 */
#include "export.h"

#include <cmath>
#include <optional>

#include "book_files.h"
#include "checkbook.h"
#include "export_source.h"
#include "names.h"
#include "register_view.h"

namespace checkbook {

ExportContext::ExportContext(std::string source, std::string output)
    : sourcePath(std::move(source)), outputPath(std::move(output))
{
    ownFiles.push_back(sourcePath);
}

void ExportContext::protect(std::string path)
{
    ownFiles.push_back(std::move(path));
}

bool ExportContext::outputIsOwnFile() const
{
    // The path as given, and the file the engine's case-blind lookup would take for it.
    std::vector<std::string> candidates = {outputPath};
    if (std::optional<std::string> found =
            findCompanion(directoryOf(outputPath), lastComponent(outputPath)))
        candidates.push_back(*found);
    for (const std::string& candidate : candidates)
        if (isOneOf(candidate, ownFiles)) return true;
    return false;
}

ExportRow readExportRow(DbfTable* table)
{
    ExportRow row;
    // 1041.9 becomes 1041; NaN, an infinity or a size of 2147483647 and up becomes 0 below.
    const double number = std::trunc(FldRefValue(table, "NUM"));
    // NUM holds six characters, so any stored value fits; a foreign table may not.
    row.number = std::isfinite(number) && std::fabs(number) < 2147483647.0 ? int32_t(number) : 0;
    row.date = fieldDate(table, "DATE");
    row.payee = fieldText(table, "PAYEE");
    row.amount = FldRefValue(table, "AMT");
    row.memo = fieldText(table, "MEMO");
    row.clear = fieldText(table, "CLEAR");
    return row;
}

ExportSource::ExportSource(const std::string& path)
{
    int16_t status = 0;
    table_ = DbfOpen(path.c_str(), TK_OPEN_READONLY, &status);
    // A table returned with a nonzero status counts as a failed open. It is closed here, because
    // the destructor and ok() look only at the pointer.
    if (table_ != nullptr && status != 0) {
        DbfClose(table_);
        table_ = nullptr;
    }
    if (table_ == nullptr) return;
    count_ = DbfReccount(table_);
    if (count_ < 0) {
        DbfClose(table_);
        table_ = nullptr;
        return;
    }
    SetDbfDateFormat(kDateFormat);
}

ExportSource::~ExportSource()
{
    if (table_ != nullptr) DbfClose(table_);
}

}  // namespace checkbook
