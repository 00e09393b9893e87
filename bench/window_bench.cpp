// The time from Enter in the transaction dialog to the reloaded register on the screen,
// in the real main window on a private Xvfb, for checkbooks of 5,000 and 50,000
// transactions, beside the engine's bare reload of the same checkbook (close, open with
// its three indexes, and a walk of every row in index order reading the fields the
// register shows).
//
// The Enter is a key press given to the dialog's amount entry, as a person's would be;
// the end is the first paint of the register after the reload. Printed, as medians in
// seconds: the whole time; the part until the command returned; the engine's write of the
// same transaction (append, indexes, descriptor); the engine's bare reload; the window's
// own reload() (engine and rows); and the window layer's share, the whole time less the
// engine's write and bare reload.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "checkbook_books.h"
#include "checkbook_window.h"
#include "descriptor.h"
#include "profile/profile.h"
#include "program_state.h"
#include "register_view.h"
#include "resources.h"
#include "transaction_dialog.h"
#include "ui/ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// A private X server: -displayfd picks a free display number.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0) std::exit(5);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "Xvfb did not start (scripts/setup installs it)\n");
            std::exit(5);
        }
        name_ = ":" + number;
    }
    ~PrivateDisplay()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Notes the end of the first paint of a widget after it is armed.
class PaintWatch : public QObject {
public:
    bool armed = false;
    bool painted = false;
    Clock::time_point paintedAt;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (armed && event->type() == QEvent::Paint) {
            armed = false;
            // The paint runs after this filter; a zero timer fires once it is done.
            QTimer::singleShot(0, this, [this] {
                paintedAt = Clock::now();
                painted = true;
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

struct Round {
    double whole = 0;    // Enter to the painted register
    double command = 0;  // Enter to the command's return
};

// Adds one check through the real dialog: fills it, gives Enter to the amount entry and
// waits for the register's first paint after the command (the reload) has returned.
Round addThroughTheDialog(CheckbookWindow& window, PaintWatch& watch, int round)
{
    Clock::time_point enter;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<IFrameWindow*>(
            IWindow::windowWithId(checkbook::kTransactionDialogId, IWindow::desktopWindow()));
        if (dialog == nullptr) std::exit(6);
        dynamic_cast<IEntryField*>(IWindow::windowWithId(checkbook::kPayeeEntryId, dialog))
            ->setText("Bench payee " + std::to_string(round));
        auto* amount =
            dynamic_cast<IEntryField*>(IWindow::windowWithId(checkbook::kAmountEntryId, dialog));
        amount->setText("12.34");
        enter = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(amount->widget(), &press);
    });
    window.sendCommand(checkbook::cmdAddCheck, CMDSRC_ACCELERATOR);
    const Clock::time_point returned = Clock::now();
    // The register's first paint after the reload shows it.
    watch.painted = false;
    watch.armed = true;
    while (!watch.painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Round r;
    r.whole = std::chrono::duration<double>(watch.paintedAt - enter).count();
    r.command = std::chrono::duration<double>(returned - enter).count();
    return r;
}

// The engine alone: close, open with the indexes, read every row's fields in index order.
double bareReload(const std::string& descriptor, OpenCheckbook& book)
{
    Checkbook holder(nullptr);
    holder.setFileName(descriptor);
    return bench::Seconds([&] {
        holder.close(book);
        if (!holder.openTable(book)) std::exit(7);
        long rows = 0;
        if (DbfTop(book.table) == 0) do {
                checkbook::fieldText(book.table, "NUM");
                checkbook::fieldDate(book.table, "DATE");
                checkbook::fieldText(book.table, "PAYEE");
                checkbook::fieldText(book.table, "MEMO");
                checkbook::fieldText(book.table, "CLEAR");
                FldRefValue(book.table, "AMT");
                ++rows;
            } while (DbfSkip(book.table, 1) == TK_SKIP_MOVED);
        if (rows == 0) std::exit(8);
    });
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    PrivateDisplay display;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("kobel-wbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    checkbook::registerResources();
    programProfilePath = (directory / "KOBEL.INI").string();
    std::printf("%-14s %8s %12s %10s %10s %10s %10s %10s\n", "transactions", "rounds",
                "Enter->paint", "command", "write", "bare", "reload()", "window");
    for (int count : {5000, 50000}) {
        const std::string descriptor = bench::makeBook(directory.string(), count);
        {
            IProfile profile(programProfilePath.c_str());
            profile.setDefaultApplicationName("Kobel");
            profile.addOrReplaceElementWithKey("CHECKBOOK", descriptor);
        }
        const int rounds = count > 10000 ? 5 : 9;
        std::vector<double> whole, command, write, bare, reload;
        {
            CheckbookWindow window(checkbook::kMainWindowId);
            window.moveSizeTo(IRectangle(0, 0, 1000, 700));
            PaintWatch watch;
            auto* view = qobject_cast<QAbstractScrollArea*>(window.registerContainer().widget());
            if (view == nullptr) return 9;
            view->viewport()->installEventFilter(&watch);
            ICurrentApplication::current().processMessages();
            for (int round = 0; round < rounds; ++round) {
                const Round r = addThroughTheDialog(window, watch, round);
                whole.push_back(r.whole);
                command.push_back(r.command);
            }
            if (window.registerContainer().objectCount() != unsigned(count + rounds)) return 10;
            // The engine's part of the command besides the reload: the append with its
            // three index entries and the descriptor's next check number.
            Checkbook holder(nullptr);
            holder.setFileName(descriptor);
            for (int round = 0; round < rounds; ++round) {
                TransactionRecord record;
                record.mode = kModeCheck;
                record.payee = "Bench write " + std::to_string(round);
                record.date = "03/15/2024";
                record.amount = 12.34;
                record.number = 5000 + round;
                write.push_back(bench::Seconds([&] {
                    if (holder.addTransaction(record, window.book().table) != 1) std::exit(11);
                    checkbook::Descriptor(descriptor)
                        .writeShort(checkbook::keys::check, int16_t(round));
                }));
            }
            OpenCheckbook book;
            for (int round = 0; round < rounds; ++round)
                bare.push_back(bareReload(descriptor, book));
            Checkbook(nullptr).close(book);
            // The window's own reload, rows and all, without the dialog and the paint.
            for (int round = 0; round < rounds; ++round)
                reload.push_back(bench::Seconds([&] { window.reload(); }));
            view->viewport()->removeEventFilter(&watch);
        }
        currentCheckbook = NO_CHECKBOOK;
        const double w = median(whole);
        const double engine = median(write) + median(bare);
        std::printf("%-14d %8d %12.4f %10.4f %10.4f %10.4f %10.4f %10.4f\n", count, rounds, w,
                    median(command), median(write), median(bare), median(reload), w - engine);
    }
    std::filesystem::remove_all(directory);
    return 0;
}
