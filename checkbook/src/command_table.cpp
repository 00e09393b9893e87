/*
 * Routes menu commands to their functions. The handler looks the command id up in a fixed table,
 * wraps window and id in a CommandCall that lives for this one command, and returns the function's
 * result as the handled flag. Functions that need an open checkbook can ask the call for it, which
 * also tells the user when there is none.
 */
#include "commands.h"
#include "program_state.h"
#include "resources.h"

namespace checkbook {
namespace {

struct CommandEntry {
    unsigned long id;
    CommandFunction run;
};

// Related ids share one function; the id kept in the CommandCall is what tells them apart, as with
// the three sort commands.
constexpr CommandEntry kCommands[] = {
    {cmdNew, newCheckbook},
    {cmdOpen, openCheckbook},
    {cmdExportDbf, exportCheckbook},
    {cmdExportWk1, exportCheckbook},
    {cmdExportText, exportCheckbook},
    {cmdCloneAll, cloneCheckbook},
    {cmdCloneUncleared, cloneCheckbook},
    {cmdQuit, quit},
    {cmdSortPayee, sortRegister},
    {cmdSortDate, sortRegister},
    {cmdSortNumber, sortRegister},
    {cmdAddCheck, addTransaction},
    {cmdAddDeposit, addTransaction},
    {cmdAddWithdraw, addTransaction},
    {cmdVoid, voidOrRemoveTransaction},
    {cmdRemove, voidOrRemoveTransaction},
    {cmdEdit, editTransaction},
    {cmdReconcile, reconcile},
    {cmdProductInformation, productInformation},
    {cmdTechnicalSupport, technicalSupport},
};

}  // namespace

CommandFunction commandFor(unsigned long commandId)
{
    for (const CommandEntry& entry : kCommands)
        if (entry.id == commandId) return entry.run;
    return nullptr;
}

CommandCall::CommandCall(CheckbookWindow& window, unsigned long commandId)
    : window(window), commandId(commandId), holder(&window)
{
    // The path is taken once, here; a later change of currentCheckbook does not reach this holder.
    holder.setFileName(currentCheckbook);
}

bool CommandCall::hasCheckbook() const
{
    // Both halves must hold: a path alone does not prove that the window still has the table open.
    return holder.fileName().str() != NO_CHECKBOOK && window.book().isOpen();
}

bool CommandCall::requireCheckbook()
{
    if (hasCheckbook()) return true;
    show("Unable to open checkbook");
    return false;
}

void CommandCall::show(const char* text, unsigned long style)
{
    showProgramBox(&window, text, style);
}

}  // namespace checkbook

CheckbookHandler::~CheckbookHandler() = default;

IBase::Boolean CheckbookHandler::command(ICommandEvent& event)
{
    auto* window = dynamic_cast<CheckbookWindow*>(event.window());
    checkbook::CommandFunction run = checkbook::commandFor(event.commandId());
    // Returning false leaves the event unhandled, so an id outside the table or an event from
    // another kind of window can be dealt with elsewhere.
    if (window == nullptr || run == nullptr) return false;
    checkbook::CommandCall call(*window, event.commandId());
    return run(call);
}
