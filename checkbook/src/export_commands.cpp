// File > Export (dBASE III, Lotus 1-2-3, comma-separated text) and File > Clone (all or
// uncleared transactions).
#include <optional>
#include <string>

#include "clone.h"
#include "commands.h"
#include "descriptor.h"
#include "export.h"
#include "names.h"
#include "resources.h"
#include "rnqent.h"

namespace checkbook {
namespace {

// What the file dialog asks about an existing file where the command writes into it
// rather than replacing it.
constexpr const char* kAppendToTable =
    "The transactions will be appended to the rows of that table. Do you want to append them?";
constexpr const char* kAppendToCheckbook =
    "The transactions will be appended to that checkbook. Do you want to append them?";
constexpr const char* kReplaceCheckbook =
    "That checkbook's transactions will be replaced by the uncleared ones of this checkbook. "
    "Do you want to replace them?";

// Runs a save-as file dialog; the chosen path, or nothing when cancelled. `existing` is
// the question for a chosen file that exists (null: whether to replace it).
std::optional<std::string> chooseOutput(CommandCall& call, const char* title, const char* pattern,
                                        const char* existing)
{
    call.settings.setTitle(title).setFileName(pattern).setSaveAsDialog();
    call.settings.setExistingFileQuestion(existing ? existing : "");
    IFileDialog dialog(IWindow::desktopWindow(), &call.window, call.settings);
    // The settings serve every file dialog of the window: the next one asks its own.
    call.settings.setExistingFileQuestion("");
    if (!dialog.pressedOK() || dialog.fileName().isEmpty()) return std::nullopt;
    return dialog.fileName().str();
}

// The open checkbook's descriptor and the index files it names, which no export may
// write over.
void protectCheckbookFiles(ExportContext& context, const std::string& descriptorPath)
{
    context.protect(descriptorPath);
    // The descriptor stays open only for this function; its destructor closes it before the
    // exporter starts.
    const Descriptor descriptor(descriptorPath);
    const std::string directory = directoryOf(descriptorPath);
    for (const char* key : {keys::payee, keys::date, keys::number}) {
        const std::string name = descriptor.readString(key);
        // Only a plain name is joined to the descriptor's directory; for other values the loop
        // moves on to the next key.
        if (!isPlainFileName(name)) continue;
        // If the descriptor says PAYEE.IDX and the lookup finds payee.idx, the found path is
        // protected; with no match, the name as written is.
        context.protect(findCompanion(directory, name).value_or(directory + name));
    }
}

struct ExportFormat {
    unsigned long commandId;
    const char* pattern;
    int (*exporter)(ExportContext&);
    const char* existing;  // the question about an existing output
};

constexpr ExportFormat kExportFormats[] = {
    {cmdExportDbf, "*.DBF", exportDbf, kAppendToTable},
    {cmdExportWk1, "*.WK1", exportWk1, nullptr},
    {cmdExportText, "*.TXT", exportText, nullptr},
};

}  // namespace

bool exportCheckbook(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    const ExportFormat* format = nullptr;
    for (const ExportFormat& candidate : kExportFormats)
        if (candidate.commandId == call.commandId) format = &candidate;
    if (format == nullptr) return false;
    const std::string table = tablePathOf(call.window.book().table);
    std::optional<std::string> chosen =
        chooseOutput(call, "Export Checkbook", format->pattern, format->existing);
    if (!chosen) return false;
    int done = 0;
    {
        RnqWaitCursor wait;
        ExportContext context(table, absolutePath(*chosen));
        protectCheckbookFiles(context, call.holder.fileName().str());
        done = format->exporter(context);
    }
    if (done)
        call.show("All Done exporting", MB_OK | MB_INFORMATION | MB_MOVEABLE);
    else
        call.show("Unable to export checkbook", MB_OK | MB_WARNING | MB_MOVEABLE);
    return false;
}

bool cloneCheckbook(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    const bool all = call.commandId == cmdCloneAll;
    std::optional<std::string> chosen =
        chooseOutput(call, "Clone to", "*.KBK", all ? kAppendToCheckbook : kReplaceCheckbook);
    if (!chosen) return false;
    {
        RnqWaitCursor wait;
        cloneCheckbook(*chosen, call.window.book().table, all ? 1 : 0, &call.window);
    }
    call.show("Finished Cloning", MB_OK | MB_INFORMATION);
    return false;
}

}  // namespace checkbook
