#pragma once
// The main window: a frame with the register as its client, the menu bar and
// accelerators of resource 4096 and one command handler. Construction reopens the
// checkbook that was open when the program last ended; destruction remembers the
// current one in the program profile.

#include <memory>
#include <string>

#include "checkbook.h"
#include "register_view.h"
#include "ui/container.h"
#include "ui/frame_window.h"
#include "ui/handler.h"

class CheckbookHandler : public ICommandHandler {
public:
    ~CheckbookHandler() override;

protected:
    // Every command of menu 4096; the result is the handled flag.
    Boolean command(ICommandEvent& event) override;
};

class CheckbookWindow : public IFrameWindow {
public:
    explicit CheckbookWindow(unsigned long windowId);
    ~CheckbookWindow() override;

    // Enables every item of the menu (after a checkbook has been opened).
    void enableMenus();

    ICnrCtl& registerContainer() { return *register_; }
    TransactionObject*& lastAdded() { return lastAdded_; }
    OpenCheckbook& book() { return book_; }

    // Turns the register's updating off and deletes every row.
    void emptyRegister();
    // Turns updating back on and has the register repainted with the next paint.
    void showRegister();
    // The title-bar text: "Kobel/2", or "Kobel/2 - " and the checkbook's path.
    void showTitle(const std::string& descriptorPath = std::string());

    // Closes the open checkbook, opens it again and reloads the register, as after
    // every change. When the open fails no checkbook is open afterwards, the title says
    // so and the user is told. The cursor goes to the row of `cursorRecord` (the record
    // just added or changed) where there is one, else to the first row, and the row is
    // scrolled into view.
    bool reload(int32_t cursorRecord = 0);
    // Puts the register's cursor on the row of this record, or on the first row, and
    // scrolls it into view.
    void showCursorRow(int32_t cursorRecord = 0);

    // Reconciles the open checkbook against a bank balance the user gives: the reconcile
    // window runs modally, and the register is reloaded after it has closed.
    void reconcile();

private:
    void reopenLastCheckbook();

    checkbook::RegisterColumns columns_;  // outlive the container that shows them
    std::unique_ptr<ICnrCtl> register_;
    TransactionObject* lastAdded_ = nullptr;
    OpenCheckbook book_;
    CheckbookHandler handler_;
};

namespace checkbook {

inline constexpr const char* kProgramTitle = "Kobel/2";
// The program profile's key of the last checkbook.
inline constexpr const char* kLastCheckbookKey = "CHECKBOOK";

// Shows one of the program's boxes: owned by `owner`, titled "Kobel/2".
void showProgramBox(IWindow* owner, const char* text, unsigned long style);

}  // namespace checkbook
