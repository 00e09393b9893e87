// IMessageBox: the desktop's message box with its MB_ styles on a Qt message box,
// recorded for tests and answered by the modal driver when one is installed.
#include "ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "native_title.h"
#include "qt_application.h"
#include "ui/modal_driver.h"
#include "ui/window.h"

namespace kobel::ui {
// Defined in modal_seam.cpp and declared by hand here, so the two signatures must stay the same.
void recordMessageBox(const IMessageBoxRecord& box);
}

namespace {

using Buttons = std::vector<std::pair<IMessageBox::Response, const char*>>;

// The buttons of each MB_ button style, left to right. Answers other than OK and
// Cancel (which Enter and Escape give) carry mnemonics, as on the original desktop:
// a Yes/No box is answered by Y or N.
Buttons buttonsFor(unsigned long style)
{
    switch (style & MB_BUTTON_MASK) {
        case MB_OKCANCEL:
            return {{IMessageBox::ok, "OK"}, {IMessageBox::cancel, "Cancel"}};
        case MB_RETRYCANCEL:
            return {{IMessageBox::retry, "&Retry"}, {IMessageBox::cancel, "Cancel"}};
        case MB_ABORTRETRYIGNORE:
            return {{IMessageBox::abort, "&Abort"},
                    {IMessageBox::retry, "&Retry"},
                    {IMessageBox::ignore, "&Ignore"}};
        case MB_YESNO:
            return {{IMessageBox::yes, "&Yes"}, {IMessageBox::no, "&No"}};
        case MB_YESNOCANCEL:
            return {{IMessageBox::yes, "&Yes"},
                    {IMessageBox::no, "&No"},
                    {IMessageBox::cancel, "Cancel"}};
        case MB_CANCEL:
            return {{IMessageBox::cancel, "Cancel"}};
        case MB_ENTER:
            return {{IMessageBox::enter, "&Enter"}};
        case MB_ENTERCANCEL:
            return {{IMessageBox::enter, "&Enter"}, {IMessageBox::cancel, "Cancel"}};
        // An unlisted style gets a lone OK, so the list is never empty and index 0 exists for
        // defaultButtonIndex to fall back on.
        default:
            return {{IMessageBox::ok, "OK"}};
    }
}

std::size_t defaultButtonIndex(unsigned long style, std::size_t buttonCount)
{
    // The shift turns the masked bits into a position: 0x100 gives 1, the second button. With a
    // lone OK button, 1 is past the end and becomes 0.
    std::size_t index = (style & MB_DEFBUTTON_MASK) >> 8;
    return index < buttonCount ? index : 0;
}

// The answer of a box closed without a button (as when the program is told to end):
// Cancel where there is one, else No, else the default.
IMessageBox::Response closedResponse(unsigned long style)
{
    for (IMessageBox::Response wanted : {IMessageBox::cancel, IMessageBox::no})
        for (const auto& [response, label] : buttonsFor(style))
            if (response == wanted) return response;
    return IMessageBox::defaultResponse(style);
}

QMessageBox::Icon iconFor(unsigned long style)
{
    switch (style & MB_ICON_MASK) {
        case MB_QUERY:
            return QMessageBox::Question;
        case MB_WARNING:
            return QMessageBox::Warning;
        case MB_INFORMATION:
            return QMessageBox::Information;
        case MB_ERROR:
            return QMessageBox::Critical;
        default:
            return QMessageBox::NoIcon;
    }
}

IMessageBox::Response runQtBox(const IMessageBoxRecord& box, IWindow* owner)
{
    QWidget* parent = owner ? owner->widget() : nullptr;
    QMessageBox dialog(iconFor(box.style), QString::fromLocal8Bit(box.title.c_str()),
                       QString::fromLocal8Bit(box.text.c_str()), QMessageBox::NoButton, parent);
    dialog.setWindowModality(Qt::ApplicationModal);
    kobel::ui::keepEmptyTitleEmpty(dialog);
    Buttons buttons = buttonsFor(box.style);
    std::vector<QPushButton*> made;
    for (const auto& [response, label] : buttons)
        made.push_back(dialog.addButton(QString::fromLatin1(label), QMessageBox::AcceptRole));
    dialog.setDefaultButton(made[defaultButtonIndex(box.style, made.size())]);
    dialog.exec();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (dialog.clickedButton() == made[i]) return buttons[i].first;
    return closedResponse(box.style);
}

}  // namespace

IMessageBox::IMessageBox(IWindow* owner)
    : owner_(owner == IWindow::desktopWindow() ? nullptr : owner)
{
}

IMessageBox::~IMessageBox() = default;

IMessageBox& IMessageBox::setTitle(const IString& title)
{
    title_ = title;
    // Tells a title set to an empty string from one never set; only the latter falls back on the
    // owner's window title.
    titleSet_ = true;
    return *this;
}

IString IMessageBox::title() const
{
    return title_;
}
IWindow* IMessageBox::owner() const
{
    return owner_;
}

IMessageBox::Response IMessageBox::show(const IString& text, unsigned long style)
{
    kobel::ui::ensureQtApplication();
    IMessageBoxRecord box;
    box.owner = owner_ ? owner_->handle() : IWindowHandle();
    box.text = text.str();
    box.style = style;
    if (titleSet_)
        box.title = title_.str();
    else if (owner_ && owner_->widget())
        box.title = owner_->widget()->window()->windowTitle().toLocal8Bit().toStdString();
    kobel::ui::recordMessageBox(box);
    if (kobel::ui::terminationRequested()) return closedResponse(style);
    if (IModalDriver* driver = IModalSeam::driver()) return driver->answerMessageBox(box);
    return runQtBox(box, owner_);
}

IMessageBox::Response IMessageBox::defaultResponse(unsigned long style)
{
    // For MB_YESNO with default bits 0x100 the index is 1 and the answer is no.
    Buttons buttons = buttonsFor(style);
    return buttons[defaultButtonIndex(style, buttons.size())].first;
}
