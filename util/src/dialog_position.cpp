// PositionDlg: centre a dialog over its owner.
#include "dialog_position.h"

#include "c_boundary.h"
#include "pm/win.h"
#include "rnqent.h"

namespace rnqent {
namespace {

constexpr long kScreenMargin = 5;

}  // namespace

// Halvings truncate toward zero, as signed integer division does.
Placement centredOverOwner(const Box& owner, const Box& dialog, long screenWidth, long screenHeight)
{
    long y = owner.y + owner.height / 2 - dialog.height / 2;
    if (y + dialog.height > screenHeight) y = screenHeight - dialog.height;
    // Tested after the top edge, so the bottom margin wins: a dialog 500 high on a 480 screen gets
    // -20 above, then 5 here.
    if (y <= kScreenMargin) y = kScreenMargin;

    long x = owner.x + owner.width / 2 - dialog.width / 2;
    if (x <= kScreenMargin) x = kScreenMargin;
    // Tested after the left margin, so x can go negative: width 700 on a 640 screen gives 640 -
    // 700 - 5 = -65.
    if (x + dialog.width > screenWidth) x = screenWidth - dialog.width - kScreenMargin;
    return {x, y};
}

}  // namespace rnqent

namespace {

rnqent::Box boxOf(const SWP& swp)
{
    return {swp.x, swp.y, swp.cx, swp.cy};
}

void centreOverOwner(HWND dialog)
{
    SWP dialogPos{};
    if (!WinQueryWindowPos(dialog, &dialogPos)) return;
    // A dialog without an owner is centred over the screen.
    SWP ownerPos{};
    if (!WinQueryWindowPos(WinQueryWindow(dialog, QW_OWNER), &ownerPos))
        WinQueryWindowPos(HWND_DESKTOP, &ownerPos);
    long screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXFULLSCREEN);
    long screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYFULLSCREEN);
    rnqent::Placement at =
        rnqent::centredOverOwner(boxOf(ownerPos), boxOf(dialogPos), screenWidth, screenHeight);
    // The size passed is the one just queried, so SWP_SIZE leaves it unchanged; SWP_ZORDER makes
    // HWND_TOP take effect.
    WinSetWindowPos(dialog, HWND_TOP, LONG(at.x), LONG(at.y), dialogPos.cx, dialogPos.cy,
                    SWP_SIZE | SWP_MOVE | SWP_ZORDER);
}

}  // namespace

BOOL PositionDlg(HWND dialog)
{
    // The result is dropped on purpose: the lambda returns a value only because withoutExceptions
    // needs one, and PositionDlg gives 1 even when the window layer throws.
    rnqent::withoutExceptions(false, [dialog] {
        centreOverOwner(dialog);
        return true;
    });
    return 1;
}
