// The benchmarks' checkbooks, written row by row without indexes, which the first open
// then builds.
#include "checkbook_books.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "checkbook.h"

namespace bench {

// The rows go in through a plain exclusive table, past the holder, so the indexes are removed at
// the end and built once by reopening.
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
    // Starting at 1 makes count - 1 rows, which with the one create leaves gives count.
    for (int i = 1; i < count; ++i) {
        const double number = i % 3 == 0 ? 0 : 1000 + i;
        // Every third row is an unnumbered deposit; i = 4 gives number 1004 and -4.50. The extra
        // half keeps withdrawals below zero even when i % 997 is 0.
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
    // The digit replaces the stem's last character: BOOK20000 has BOOK20001.NDX to BOOK20003.NDX.
    // Left in place, they would lack the rows just written.
    for (const char* digit : {"1", "2", "3"})
        std::filesystem::remove(stem.substr(0, stem.size() - 1) + digit + ".NDX");
    OpenCheckbook first;
    if (!holder.openTable(first)) std::exit(1);
    holder.close(first);
    return descriptor;
}

}  // namespace bench
