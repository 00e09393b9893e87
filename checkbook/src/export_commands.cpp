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

// Runs a save-as file dialog; the chosen path, or nothing when cancelled.
std::optional<std::string> chooseOutput(CommandCall& call, const char* title, const char* pattern)
{
    call.settings.setTitle(title).setFileName(pattern).setSaveAsDialog();
    IFileDialog dialog(IWindow::desktopWindow(), &call.window, call.settings);
    // An OK with an empty name counts as a cancel, so callers have one case to test.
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

// Ties a menu command to the dialog's file pattern and to the exporter that returns 1 or 0.
struct ExportFormat {
    unsigned long commandId;
    const char* pattern;
    int (*exporter)(ExportContext&);
};

// A new format needs a row here: a command without one ends before the dialog appears.
constexpr ExportFormat kExportFormats[] = {
    {cmdExportDbf, "*.DBF", exportDbf},
    {cmdExportWk1, "*.WK1", exportWk1},
    {cmdExportText, "*.TXT", exportText},
};

}  // namespace

// Returns false on every path, success included; the message box alone tells how the export went,
// and a cancelled dialog shows none.
bool exportCheckbook(CommandCall& call)
{
    if (!call.requireCheckbook()) return false;
    const ExportFormat* format = nullptr;
    for (const ExportFormat& candidate : kExportFormats)
        if (candidate.commandId == call.commandId) format = &candidate;
    if (format == nullptr) return false;
    const std::string table = tablePathOf(call.window.book().table);
    std::optional<std::string> chosen = chooseOutput(call, "Export Checkbook", format->pattern);
    if (!chosen) return false;
    int done = 0;
    {
        // The block ends before the message box, so the context, with any uncommitted temporary
        // file, and then the wait cursor are gone by the time the user reads the result.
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
    std::optional<std::string> chosen = chooseOutput(call, "Clone to", "*.KBK");
    if (!chosen) return false;
    {
        RnqWaitCursor wait;
        // Four arguments select the overload that does the copying, not this function again; 1
        // asks for all transactions, 0 for the uncleared ones.
        cloneCheckbook(*chosen, call.window.book().table, call.commandId == cmdCloneAll ? 1 : 0,
                       &call.window);
    }
    call.show("Finished Cloning", MB_OK | MB_INFORMATION);
    return false;
}

}  // namespace checkbook
