// The current application: the message loop that runs while any frame is open, and
// the processing of pending messages for callers that wait on the loop.
#include "ui/application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <set>

#include "qt_application.h"

namespace kobel::ui {
namespace {

// Frames shown and not yet closed; never destroyed, since frames of static objects
// may close after main() has returned.
std::set<const void*>& openFrames()
{
    static auto* frames = new std::set<const void*>();
    return *frames;
}

// The loop that ICurrentApplication::run() is in, if any.
QEventLoop* runningLoop = nullptr;

bool terminating = false;

}  // namespace

void frameOpened(const void* frame)
{
    openFrames().insert(frame);
}

void frameGone(const void* frame)
{
    if (openFrames().erase(frame) != 0 && openFrames().empty() && runningLoop != nullptr)
        runningLoop->quit();
}

bool terminationRequested()
{
    return terminating;
}

void setTerminationRequested(bool requested)
{
    terminating = requested;
}

}  // namespace kobel::ui

ICurrentApplication& ICurrentApplication::current()
{
    static ICurrentApplication application;
    return application;
}

void ICurrentApplication::run()
{
    kobel::ui::ensureQtApplication();
    if (kobel::ui::openFrames().empty() || kobel::ui::runningLoop != nullptr)
        return;  // nothing to wait for, or the loop runs already
    QEventLoop loop;
    kobel::ui::runningLoop = &loop;
    loop.exec();
    kobel::ui::runningLoop = nullptr;
}

void ICurrentApplication::exit()
{
    if (kobel::ui::runningLoop != nullptr) kobel::ui::runningLoop->quit();
}

IBase::Boolean ICurrentApplication::isRunning() const
{
    return kobel::ui::runningLoop != nullptr;
}

void ICurrentApplication::processMessages()
{
    kobel::ui::ensureQtApplication();
    // Posted messages may post further ones (a command that closes its frame).
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
