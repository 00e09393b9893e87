// Termination signals as a close of the main frame: the handler only writes to a pipe,
// and the message loop reads it and closes the frame, so that the program's shut-down
// (which writes its profile) runs on the main thread as after any other close.
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>

#include "qt_application.h"
#include "ui/application.h"
#include "ui/frame_window.h"

namespace {

int signalPipe[2] = {-1, -1};
IWindowHandle closingFrame;
QSocketNotifier* notifier = nullptr;

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a close request; the byte can be dropped.
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

// Closes the frame once every modal run has ended and the code that ran it has gone on
// (and perhaps ended further runs at once); until then it looks again shortly.
void closeWhenUnwound()
{
    if (kobel::ui::modalRunsActive()) {
        QTimer::singleShot(10, notifier, [] { closeWhenUnwound(); });
        return;
    }
    auto* frame = dynamic_cast<IFrameWindow*>(IWindow::windowWithHandle(closingFrame));
    if (frame == nullptr || frame->isClosed()) return;
    if (QWidget* widget = frame->widget()) widget->close();  // the system menu's Close
    // A frame that keeps itself open at its Close is closed all the same: the program ends.
    if (!frame->isClosed()) frame->dismiss(0);
}

void closeFrame()
{
    char bytes[64];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!IWindow::windowWithHandle(closingFrame)) return;
    // Every modal window or box ends as its close or Cancel would, and no new one runs.
    kobel::ui::setTerminationRequested(true);
    kobel::ui::endModalRuns();
    closeWhenUnwound();
}

bool makePipe()
{
    if (signalPipe[0] >= 0) return true;
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { closeFrame(); });
    return true;
}

}  // namespace

void ICurrentApplication::closeOnTerminationSignals(IFrameWindow* frame)
{
    kobel::ui::ensureQtApplication();
    closingFrame = frame ? frame->handle() : IWindowHandle();
    kobel::ui::setTerminationRequested(false);
    if (!makePipe()) return;
    struct sigaction action = {};
    action.sa_handler = frame ? onSignal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
