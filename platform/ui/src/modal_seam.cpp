#include "ui/modal_driver.h"

#include "layer_state.h"
#include "ui/frame_window.h"

namespace {

std::vector<IMessageBoxRecord>& recordedBoxes() { return kobel::ui::layerState().messageBoxes; }

}  // namespace

void IModalDriver::runModal(IFrameWindow&) {}

IMessageBox::Response IModalDriver::answerMessageBox(const IMessageBoxRecord& box) {
  return IMessageBox::defaultResponse(box.style);
}

std::optional<std::string> IModalDriver::answerFileDialog(const IFileDialogRecord&) { return std::nullopt; }

IModalDriver* IModalSeam::setDriver(IModalDriver* driver) {
  IModalDriver*& installed = kobel::ui::layerState().driver;
  IModalDriver* previous = installed;
  installed = driver;
  return previous;
}

IModalDriver* IModalSeam::driver() { return kobel::ui::layerState().driver; }

const std::vector<IMessageBoxRecord>& IModalSeam::messageBoxes() { return recordedBoxes(); }

void IModalSeam::clearMessageBoxes() { recordedBoxes().clear(); }

namespace kobel::ui {

void recordMessageBox(const IMessageBoxRecord& box) { recordedBoxes().push_back(box); }

}  // namespace kobel::ui
