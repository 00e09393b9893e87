/*
 * Runs the main window around one open checkbook: the constructor builds the register and reopens
 * the path kept in the program profile, and the destructor stores the current path and closes the
 * table. The window keeps book_ and lastAdded_ and lends them to a short-lived Checkbook for each
 * open. Loading follows a fixed order: updating off, rows loaded, cursor placed, updating on.
 * currentCheckbook, which lives outside the class, becomes the path after a successful reopen and
 * NO_CHECKBOOK after a failed reload.
 */
#include "checkbook_window.h"

#include "descriptor.h"
#include "frame_styles.h"
#include "profile/profile.h"
#include "program_state.h"
#include "resources.h"
#include "rnqent.h"
#include "ui/exception.h"
#include "ui/menu_bar.h"
#include "ui/message_box.h"
#include "ui/title.h"

using namespace checkbook;

namespace {

// The "CHECKBOOK" value of the program profile; nothing when there is none or the
// profile cannot be read (the program then starts as on its first day).
std::optional<std::string> lastCheckbook()
{
    try {
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName(kApplication);
        if (!profile.containsKeyName(kLastCheckbookKey)) return std::nullopt;
        return profile.elementWithKey(kLastCheckbookKey).str();
    } catch (const IException&) {
        return std::nullopt;
    }
}

void rememberCheckbook(const std::string& path)
{
    try {
        IProfile profile(programProfilePath.c_str());
        profile.setDefaultApplicationName(kApplication);
        profile.addOrReplaceElementWithKey(kLastCheckbookKey, path);
    } catch (const IException&) {
        // An unwritable configuration costs only the reopen at the next start.
    }
}

}  // namespace

namespace checkbook {

void showProgramBox(IWindow* owner, const char* text, unsigned long style)
{
    IMessageBox box(owner);
    box.setTitle(kProgramTitle);
    box.show(text, style);
}

}  // namespace checkbook

CheckbookWindow::CheckbookWindow(unsigned long windowId)
    : IFrameWindow(IResourceId(windowId), nullptr, nullptr, IFrameWindow::nextShellRect(),
                   resourceWindowStyle())
{
    handler_.handleEventsFor(this);
    register_ = std::make_unique<ICnrCtl>(kRegisterId, this, this);
    columns_.addTo(*register_);
    setClient(register_.get());
    {
        IMenuBar menu(IResourceId(windowId), this);
        menu.setAutoDestroyWindow(false);
        for (unsigned long item : itemsDisabledAtStart()) menu.disableItem(item);
    }
    // Comes after the register exists and the start items are disabled: a successful open fills
    // the register and enables menu items, which a later disabling would undo.
    reopenLastCheckbook();
    setFocus();
    show();
}

void CheckbookWindow::reopenLastCheckbook()
{
    std::optional<std::string> last = lastCheckbook();
    if (!last) {
        showTitle();
        return;
    }
    Checkbook holder(this);
    holder.setFileName(*last);
    // The profile holds this value when the last run ended with no checkbook, so it is an ordinary
    // start without an error box.
    if (*last == NO_CHECKBOOK) {
        showTitle();
        return;
    }
    register_->disableUpdate();
    if (holder.open(*register_, lastAdded_, book_)) {
        currentCheckbook = *last;
        showTitle(*last);
        showCursorRow();
        showRegister();
        enableMenus();
        return;
    }
    // showRegister runs only on the successful path, so updating has to be turned back on here.
    register_->enableUpdate();
    showProgramBox(this, "Unable to open checkbook", MB_OK | MB_ERROR);
}

CheckbookWindow::~CheckbookWindow()
{
    handler_.stopHandlingEventsFor(this);
    rememberCheckbook(currentCheckbook);
    // A window closed by its system menu leaves the checkbook open; its files are
    // closed properly all the same.
    Checkbook(this).close(book_);
}

void CheckbookWindow::enableMenus()
{
    IMenuBar menu(this);
    menu.setAutoDestroyWindow(false);
    for (unsigned long item : itemsEnabledByOpen()) menu.enableItem(item);
}

void CheckbookWindow::emptyRegister()
{
    register_->disableUpdate();
    register_->deleteAllObjects();
    // The row it pointed to has just been deleted.
    lastAdded_ = nullptr;
}

void CheckbookWindow::showRegister()
{
    register_->enableUpdate();
    register_->refresh(false);
}

void CheckbookWindow::showTitle(const std::string& descriptorPath)
{
    ITitle title(this);
    title.setText(descriptorPath.empty()
                      ? IString(kProgramTitle)
                      : IString(std::string(kProgramTitle) + " - " + descriptorPath));
}

void CheckbookWindow::showCursorRow(int32_t cursorRecord)
{
    ICnrCtl& rows = *register_;
    // objectAt(0) below needs at least one row.
    if (rows.objectCount() == 0) return;
    ICnrObj* target = rows.objectAt(0);
    if (cursorRecord > 0) {
        for (unsigned long i = 0; i < rows.objectCount(); ++i) {
            auto* row = dynamic_cast<TransactionObject*>(rows.objectAt(i));
            // Matches by record number, not by position: with rows for records 3, 9 and 5, a
            // request for 5 stops at index 2, while 7 matches nothing and leaves the first row as
            // target.
            if (row && row->recordNumber == uint32_t(cursorRecord)) {
                target = row;
                break;
            }
        }
    }
    rows.setCursor(target);
    rows.scrollToObject(target);
}

bool CheckbookWindow::reload(int32_t cursorRecord)
{
    Checkbook holder(this);
    holder.setFileName(currentCheckbook);
    beginWaitCursor();
    // The open fills book_ anew, so the old table must be closed first or its handle would be
    // lost.
    holder.close(book_);
    emptyRegister();
    // With no current checkbook the open is skipped and the result counts as a failure.
    const bool opened =
        currentCheckbook != NO_CHECKBOOK && holder.open(*register_, lastAdded_, book_);
    showCursorRow(cursorRecord);
    showRegister();
    endWaitCursor();
    if (!opened) {
        // The destructor stores this value, so the next start does not retry the path that failed.
        currentCheckbook = NO_CHECKBOOK;
        showTitle();
        showProgramBox(this, "Unable to open checkbook", MB_OK | MB_ERROR);
    }
    return opened;
}
