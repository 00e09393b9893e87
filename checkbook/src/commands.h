#pragma once
// The main window's commands. Each call of the handler builds one CommandCall, runs the
// command's function and returns its result, the handled flag.

#include "checkbook.h"
#include "checkbook_window.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace checkbook {

struct CommandCall {
    CommandCall(CheckbookWindow& window, unsigned long commandId);

    // Whether a checkbook is open (its path is current and its table is held).
    bool hasCheckbook() const;
    // True when a checkbook is open; otherwise tells the user and gives false.
    bool requireCheckbook();
    // A box of the program, titled "Kobel/2".
    void show(const char* text, unsigned long style = MB_OK | MB_ERROR);

    CheckbookWindow& window;
    unsigned long commandId;
    IFileDialog::Settings settings;
    Checkbook holder;
};

using CommandFunction = bool (*)(CommandCall&);

// The command table: every command id of menu 4096; nullptr for any other id.
CommandFunction commandFor(unsigned long commandId);

// File > New and File > Open.
bool newCheckbook(CommandCall& call);
bool openCheckbook(CommandCall& call);
// File > Quit.
bool quit(CommandCall& call);
// Help > Product Information and Help > Technical Support.
bool productInformation(CommandCall& call);
bool technicalSupport(CommandCall& call);

// The transaction, sort, reconcile, export and clone commands.
bool addTransaction(CommandCall& call);
bool voidOrRemoveTransaction(CommandCall& call);
bool editTransaction(CommandCall& call);
bool sortRegister(CommandCall& call);
bool reconcile(CommandCall& call);
bool exportCheckbook(CommandCall& call);
bool cloneCheckbook(CommandCall& call);

}  // namespace checkbook
