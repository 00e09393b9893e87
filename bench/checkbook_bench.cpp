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
#include "program_state.h"
#include "reconcile_window.h"
#include "register_view.h"
#include "resources.h"
#include "ui/ui.h"

namespace {

// A checkbook of `count` transactions: rows appended without indexes, which its first
// open then builds.
std::string makeBook(const std::string& directory, int count)
{
    const std::string descriptor = directory + "/BOOK" + std::to_string(count) + ".KBK";
    Checkbook holder(nullptr);
    holder.setFileName(descriptor);
    OpenCheckbook book;
    if (!holder.create(book, 1000)) std::exit(1);
    const std::string table = directory + "/BOOK" + std::to_string(count) + ".DBF";
    int16_t status = 0;
    DbfTable* t = DbfOpen(table.c_str(), TK_OPEN_EXCLUSIVE, &status);
    if (t == nullptr) std::exit(1);
    SetDbfDateFormat("MM/DD/CCYY");
    for (int i = 1; i < count; ++i) {
        const double number = i % 3 == 0 ? 0 : 1000 + i;
        const double amount = i % 3 == 0 ? 250.25 : -double(i % 997) - 0.5;
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/20%02d", 1 + i % 12, 1 + i % 28, 10 + i % 15);
        const std::string payee = "Payee number " + std::to_string(i % 1500);
        FldRefReplaceNum(t, "NUM", &number);
        FldRefReplaceDate(t, "DATE", date);
        FldRefReplace(t, "PAYEE", payee.c_str());
        FldRefReplaceNum(t, "AMT", &amount);
        FldRefReplace(t, "MEMO", i % 5 == 0 ? "memo text" : "");
        FldRefReplace(t, "CLEAR", i % 4 == 0 ? "X" : " ");
        DbfWriteRec(t, 0);
    }
    DbfClose(t);
    const std::string stem = directory + "/BOOK" + std::to_string(count);
    for (const char* digit : {"1", "2", "3"})
        std::filesystem::remove(stem.substr(0, stem.size() - 1) + digit + ".NDX");
    OpenCheckbook first;
    if (!holder.openTable(first)) std::exit(1);
    holder.close(first);
    return descriptor;
}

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
        const std::string descriptor = makeBook(directory.string(), count);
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
