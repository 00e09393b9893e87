// The modal test seam: the installed driver, its default answers and the record of
// every message box shown.
#include "ui/frame_window.h"
#include "ui/modal_driver.h"

namespace {

// Every message box shown since the last clear; never destroyed, since boxes may be
// shown by static objects' destructors.
std::vector<IMessageBoxRecord>& recordedBoxes()
{
    static auto* boxes = new std::vector<IMessageBoxRecord>();
    return *boxes;
}

IModalDriver* installedDriver = nullptr;

}  // namespace

void IModalDriver::runModal(IFrameWindow&) {}

IMessageBox::Response IModalDriver::answerMessageBox(const IMessageBoxRecord& box)
{
    return IMessageBox::defaultResponse(box.style);
}

std::optional<std::string> IModalDriver::answerFileDialog(const IFileDialogRecord&)
{
    return std::nullopt;
}

IModalDriver* IModalSeam::setDriver(IModalDriver* driver)
{
    IModalDriver* previous = installedDriver;
    installedDriver = driver;
    return previous;
}

IModalDriver* IModalSeam::driver()
{
    return installedDriver;
}

const std::vector<IMessageBoxRecord>& IModalSeam::messageBoxes()
{
    return recordedBoxes();
}

void IModalSeam::clearMessageBoxes()
{
    recordedBoxes().clear();
}

namespace kobel::ui {

void recordMessageBox(const IMessageBoxRecord& box)
{
    recordedBoxes().push_back(box);
}

}  // namespace kobel::ui
