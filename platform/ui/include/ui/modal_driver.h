#pragma once
// The test seam for everything modal. A test installs a driver; from then on, every
// modal run of a frame window, every message box and every file dialog calls the
// driver instead of waiting for a person. The driver can read the window's controls
// (IWindow::windowWithId), type into entries (IEntryField::setText), press buttons
// (IPushButton::click) and answer boxes and file dialogs. Every message box is
// recorded, with or without a driver. With no driver installed, real dialogs run.

#include <optional>
#include <string>
#include <vector>

#include "ui/export.h"
#include "ui/message_box.h"
#include "ui/window.h"

class IFrameWindow;

struct IMessageBoxRecord {
    IWindowHandle owner;  // the owner's handle, invalid for the desktop
    std::string title;    // the title shown (the owner's title when none was set)
    std::string text;
    unsigned long style = 0;
};

struct IFileDialogRecord {
    IWindowHandle owner;
    std::string title;
    std::string fileName;  // the pattern the dialog starts with, such as "*.KBK"
    bool saveAs = false;
    std::string existingFileQuestion;  // asked when the chosen file exists; "" replace it
};

class KOBEL_UI_API IModalDriver {
public:
    virtual ~IModalDriver() = default;

    // A frame window is about to run modally; it is shown already. Whatever the driver
    // leaves open when it returns is closed as by the window's system menu.
    virtual void runModal(IFrameWindow& window);
    // Answers a message box; by default with the box's default button.
    virtual IMessageBox::Response answerMessageBox(const IMessageBoxRecord& box);
    // Answers a file dialog: the chosen full path, or nothing for Cancel (the default).
    virtual std::optional<std::string> answerFileDialog(const IFileDialogRecord& dialog);
};

class KOBEL_UI_API IModalSeam {
public:
    // Installs a driver (not owned) or, with null, goes back to real dialogs.
    // Returns the driver installed before.
    static IModalDriver* setDriver(IModalDriver* driver);
    static IModalDriver* driver();

    // Every message box shown since the last clear, oldest first.
    static const std::vector<IMessageBoxRecord>& messageBoxes();
    static void clearMessageBoxes();
};

// Installs a driver for one scope and puts the earlier one back when it ends.
class IModalDriverScope {
public:
    explicit IModalDriverScope(IModalDriver& driver) : previous_(IModalSeam::setDriver(&driver)) {}
    IModalDriverScope(const IModalDriverScope&) = delete;
    IModalDriverScope& operator=(const IModalDriverScope&) = delete;
    ~IModalDriverScope() { IModalSeam::setDriver(previous_); }

private:
    IModalDriver* previous_;
};
