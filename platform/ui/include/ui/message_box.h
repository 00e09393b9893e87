#pragma once
// IMessageBox: an application-modal message box owned by a window. The style is
// made of the original desktop's MB_ flags; a box whose title is not set shows its
// owner's title-bar text. Every box shown is recorded (ui/modal_driver.h), and with
// a modal driver installed the driver answers it instead of the user.

#include "ui/base.h"
#include "ui/export.h"
#include "ui/string.h"

class IWindow;

// Buttons (the low four bits).
inline constexpr unsigned long MB_OK = 0x0000;
inline constexpr unsigned long MB_OKCANCEL = 0x0001;
inline constexpr unsigned long MB_RETRYCANCEL = 0x0002;
inline constexpr unsigned long MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr unsigned long MB_YESNO = 0x0004;
inline constexpr unsigned long MB_YESNOCANCEL = 0x0005;
inline constexpr unsigned long MB_CANCEL = 0x0006;
inline constexpr unsigned long MB_ENTER = 0x0007;
inline constexpr unsigned long MB_ENTERCANCEL = 0x0008;
// Icons (bits 4 to 7).
inline constexpr unsigned long MB_NOICON = 0x0000;
inline constexpr unsigned long MB_QUERY = 0x0010;
inline constexpr unsigned long MB_ICONQUESTION = 0x0010;
inline constexpr unsigned long MB_WARNING = 0x0020;
inline constexpr unsigned long MB_ICONEXCLAMATION = 0x0020;
inline constexpr unsigned long MB_INFORMATION = 0x0030;
inline constexpr unsigned long MB_ICONASTERISK = 0x0030;
inline constexpr unsigned long MB_ERROR = 0x0040;
inline constexpr unsigned long MB_CRITICAL = 0x0040;
inline constexpr unsigned long MB_ICONHAND = 0x0040;
// Default button (bits 8 to 11).
inline constexpr unsigned long MB_DEFBUTTON1 = 0x0000;
inline constexpr unsigned long MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned long MB_DEFBUTTON3 = 0x0200;
// Modality and behaviour.
inline constexpr unsigned long MB_APPLMODAL = 0x0000;
inline constexpr unsigned long MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned long MB_HELP = 0x2000;
inline constexpr unsigned long MB_MOVEABLE = 0x4000;

// Masks of the style's fields.
inline constexpr unsigned long MB_BUTTON_MASK = 0x000F;
inline constexpr unsigned long MB_ICON_MASK = 0x00F0;
inline constexpr unsigned long MB_DEFBUTTON_MASK = 0x0F00;

// Results: the button that closed the box.
inline constexpr unsigned long MBID_OK = 1;
inline constexpr unsigned long MBID_CANCEL = 2;
inline constexpr unsigned long MBID_ABORT = 3;
inline constexpr unsigned long MBID_RETRY = 4;
inline constexpr unsigned long MBID_IGNORE = 5;
inline constexpr unsigned long MBID_YES = 6;
inline constexpr unsigned long MBID_NO = 7;
inline constexpr unsigned long MBID_HELP = 8;
inline constexpr unsigned long MBID_ENTER = 9;
inline constexpr unsigned long MBID_ERROR = 0xFFFF;

class KOBEL_UI_API IMessageBox : public IBase {
public:
    // The answers; each has the value of its MBID_ result.
    enum Response : unsigned long {
        ok = MBID_OK,
        cancel = MBID_CANCEL,
        abort = MBID_ABORT,
        retry = MBID_RETRY,
        ignore = MBID_IGNORE,
        yes = MBID_YES,
        no = MBID_NO,
        help = MBID_HELP,
        enter = MBID_ENTER,
        unknown = MBID_ERROR
    };

    // owner null means the desktop: the box then has no owner title to fall back on.
    explicit IMessageBox(IWindow* owner);
    IMessageBox(const IMessageBox&) = delete;
    IMessageBox& operator=(const IMessageBox&) = delete;
    ~IMessageBox();

    IMessageBox& setTitle(const IString& title);
    IString title() const;
    IWindow* owner() const;

    // Shows the box modally and returns the answer.
    Response show(const IString& text, unsigned long style = MB_OK | MB_INFORMATION);

    // The answer the box's default button gives (what Enter gives, and what a
    // driver that does not choose gives).
    static Response defaultResponse(unsigned long style);

private:
    IWindow* owner_;
    IString title_;
    bool titleSet_ = false;
};
