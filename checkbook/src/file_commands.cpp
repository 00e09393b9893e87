// File > New, Open and Quit.
#include <optional>
#include <string>

#include "balance_dialog.h"
#include "commands.h"
#include "names.h"
#include "numbers.h"
#include "program_state.h"
#include "rnqent.h"

namespace checkbook {
namespace {

// Runs the file dialog of New or Open; the chosen path, or nothing when cancelled.
std::optional<std::string> chooseDescriptor(CommandCall& call, const char* title, bool saveAs)
{
    call.settings.setTitle(title).setFileName("*.KBK");
    if (saveAs)
        call.settings.setSaveAsDialog();
    else
        call.settings.setOpenDialog();
    IFileDialog dialog(IWindow::desktopWindow(), &call.window, call.settings);
    if (!dialog.pressedOK() || dialog.fileName().isEmpty()) return std::nullopt;
    return dialog.fileName().str();
}

// Closes the open checkbook and empties the register: until the next open succeeds
// no checkbook is open.
void forgetCheckbook(CommandCall& call)
{
    if (call.hasCheckbook()) call.holder.close(call.window.book());
    call.window.book().forget();
    call.window.emptyRegister();
    currentCheckbook = NO_CHECKBOOK;
}

// The opening balance of a new checkbook, however the dialog was closed.
double askOpeningBalance(CheckbookWindow& window)
{
    DlgBalance dialog(&window);
    dialog.showModally();
    return parseDecimal(dialog.text().str());
}

bool openChosen(CommandCall& call, const std::string& path)
{
    CheckbookWindow& window = call.window;
    if (!call.holder.open(window.registerContainer(), window.lastAdded(), window.book())) {
        window.registerContainer().enableUpdate();
        call.show("Unable to open checkbook");
        return false;
    }
    currentCheckbook = path;
    window.showTitle(path);
    window.showRegister();
    window.enableMenus();
    return false;
}

}  // namespace

bool newCheckbook(CommandCall& call)
{
    std::optional<std::string> chosen = chooseDescriptor(call, "New Checkbook", true);
    if (!chosen) return false;
    forgetCheckbook(call);
    const std::string path = descriptorPathFor(*chosen);
    call.holder.setFileName(path);
    const double balance = askOpeningBalance(call.window);
    if (!call.holder.create(call.window.book(), balance)) {
        call.window.registerContainer().enableUpdate();
        call.show("Unable to create checkbook");
        return false;
    }
    return openChosen(call, path);
}

bool openCheckbook(CommandCall& call)
{
    std::optional<std::string> chosen = chooseDescriptor(call, "Open Checkbook", false);
    if (!chosen) return false;
    forgetCheckbook(call);
    const std::string path = absolutePath(*chosen);
    call.holder.setFileName(path);
    return openChosen(call, path);
}

bool quit(CommandCall& call)
{
    if (call.hasCheckbook()) {
        RnqWaitCursor wait;
        call.holder.close(call.window.book());
    }
    // The path stays current, so the next start reopens the checkbook.
    call.window.close();
    return false;
}

}  // namespace checkbook
