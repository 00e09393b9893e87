// The register reload that follows every change to a checkbook (close, open with its
// three indexes, load every row into the container in index order), and the start of a
// reconciliation (build the temporary index over every row, sum the cleared ones, list
// the uncleared ones), each against a bare natural-order scan of the same table, for
// 20,000 and 100,000 transactions.
//
// Prints the times and the ratios to the scan; the extra work is the index order (for
// reconciliation also building that index), the field texts, the amount texts and the
// container's rows.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "checkbook.h"
#include "checkbook_books.h"
#include "program_state.h"
#include "reconcile_window.h"
#include "register_view.h"
#include "resources.h"
#include "ui/ui.h"

namespace {

double reloadSeconds(const std::string& descriptor, ICnrCtl& container, int rounds)
{
    Checkbook holder(nullptr);
    holder.setFileName(descriptor);
    OpenCheckbook book;
    TransactionObject* last = nullptr;
    holder.openTable(book);
    const double seconds = bench::Seconds([&] {
        for (int round = 0; round < rounds; ++round) {
            holder.close(book);
            container.disableUpdate();
            container.deleteAllObjects();
            holder.open(container, last, book);
            container.enableUpdate();
            container.refresh(false);
        }
    });
    holder.close(book);
    return seconds / rounds;
}

double reconcileSeconds(const std::string& descriptor, int rounds, unsigned long& listed)
{
    Checkbook holder(nullptr);
    holder.setFileName(descriptor);
    OpenCheckbook book;
    holder.openTable(book);
    const double seconds = bench::Seconds([&] {
        for (int round = 0; round < rounds; ++round) {
            ReconcileWindow window;
            if (!window.buildIndex(book.table)) std::exit(4);
            window.setBalances(0);
            window.loadUncleared();
            listed = window.list().objectCount();
            window.releaseIndex();
        }
    });
    holder.close(book);
    return seconds / rounds;
}

double scanSeconds(const std::string& table, int rounds, int expected)
{
    const double seconds = bench::Seconds([&] {
        for (int round = 0; round < rounds; ++round) {
            int16_t status = 0;
            DbfTable* t = DbfOpen(table.c_str(), TK_OPEN_SHARED, &status);
            int rows = 0;
            double sum = 0;
            if (DbfTop(t) == 0) do {
                    sum += FldRefValue(t, "AMT");
                    ++rows;
                } while (DbfSkip(t, 1) == TK_SKIP_MOVED);
            DbfClose(t);
            if (rows != expected || sum == 0.123) std::exit(2);
        }
    });
    return seconds / rounds;
}

}  // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("kobel-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    ICnrCtl container(4099, IWindow::desktopWindow(), nullptr);
    checkbook::RegisterColumns columns;
    columns.addTo(container);
    checkbook::registerResources();
    std::printf("%-14s %12s %14s %12s %8s %8s\n", "transactions", "reload (s)", "reconcile (s)",
                "scan (s)", "reload/", "recon./");
    for (int count : {20000, 100000}) {
        const std::string descriptor = bench::makeBook(directory.string(), count);
        const std::string table = directory.string() + "/BOOK" + std::to_string(count) + ".DBF";
        const int rounds = count > 50000 ? 3 : 5;
        const double reload = reloadSeconds(descriptor, container, rounds);
        unsigned long listed = 0;
        const double reconcile = reconcileSeconds(descriptor, rounds, listed);
        const double scan = scanSeconds(table, rounds, count);
        if (container.objectCount() != unsigned(count) || listed == 0) return 3;
        std::printf("%-14d %12.4f %14.4f %12.4f %8.1f %8.1f\n", count, reload, reconcile, scan,
                    reload / scan, reconcile / scan);
    }
    container.deleteAllObjects();
    std::filesystem::remove_all(directory);
    return 0;
}
