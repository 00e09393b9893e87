#pragma once
// The program's resources: the main window's menu bar, accelerator table and icon,
// all with the main frame's id, and the reconcile window's, with its title string.

#include "ui/resources.h"

namespace checkbook {

// Window ids.
inline constexpr unsigned long kMainWindowId = 4096;
inline constexpr unsigned long kRegisterId = 4099;
inline constexpr unsigned long kBalanceDialogId = 4106;
inline constexpr unsigned long kReconcileWindowId = 4104;
inline constexpr unsigned long kReconcileCanvasId = 4105;
inline constexpr unsigned long kBalanceLineId = 700;

// Command ids of menu 4096.
enum Command : unsigned long {
    cmdNew = 101,
    cmdOpen = 102,
    cmdQuit = 106,
    cmdExportDbf = 200,
    cmdExportWk1 = 201,
    cmdExportText = 202,
    cmdCloneAll = 204,
    cmdCloneUncleared = 205,
    cmdSortPayee = 301,
    cmdSortDate = 302,
    cmdSortNumber = 303,
    cmdAddWithdraw = 402,
    cmdAddDeposit = 403,
    cmdAddCheck = 404,
    cmdVoid = 405,
    cmdEdit = 406,
    cmdRemove = 407,
    cmdReconcile = 501,
    cmdProductInformation = 601,
    cmdTechnicalSupport = 602,
};

// Command ids of menu 4104.
enum ReconcileCommand : unsigned long {
    cmdClear = 1101,
    cmdUnclear = 1102,
    cmdCloseReconcile = 1103,
};

// Menu 4096 as the resource holds it (nothing disabled).
IMenuTemplate mainMenu();
// Accelerator table 4096: 29 entries.
IAcceleratorTable mainAccelerators();
// The icon's image (XPM text).
const std::vector<unsigned char>& mainIcon();

// Menu 4104, accelerator table 4104 (five entries) and string 4104, the title.
IMenuTemplate reconcileMenu();
IAcceleratorTable reconcileAccelerators();
inline constexpr const char* kReconcileTitle = "Kobel/2 - Reconcile Account";

// The items a window without a checkbook disables, in the order it disables them, and
// the order enableMenus enables them in.
const std::vector<unsigned long>& itemsDisabledAtStart();
const std::vector<unsigned long>& itemsEnabledByOpen();

// Registers the resources with the window layer (once is enough; again replaces them).
void registerResources();

}  // namespace checkbook
