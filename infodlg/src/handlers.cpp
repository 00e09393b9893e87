// The OK handlers of both windows.
#include "rnqdlg.h"

namespace {

constexpr unsigned short kOkCommand = 1;

IBase::Boolean closeOnOk(ICommandEvent& event)
{
    if (event.commandId() != kOkCommand) return false;  // the frame's default processing gets it
    if (auto* frame = dynamic_cast<IFrameWindow*>(event.window())) frame->close();
    return true;
}

}  // namespace

ProdHandler::ProdHandler() = default;
ProdHandler::~ProdHandler() = default;
IBase::Boolean ProdHandler::command(ICommandEvent& event)
{
    return closeOnOk(event);
}

TechHandler::TechHandler() = default;
TechHandler::~TechHandler() = default;
IBase::Boolean TechHandler::command(ICommandEvent& event)
{
    return closeOnOk(event);
}
