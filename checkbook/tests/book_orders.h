// Whether a checkbook's indexes list exactly its table, as its register would load it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "register_view.h"
#include "support.h"

namespace cbtest {

// The payees of a checkbook's live records in natural order and in the order of each of
// its indexes (payee, date, number), each list sorted: four equal lists when every
// index lists exactly the table.
inline std::vector<std::vector<std::string>> payeesInEachOrder(const std::string& descriptor)
{
    OpenedBook book(descriptor);
    EXPECT_TRUE(book.ok());
    std::vector<std::vector<std::string>> orders;
    for (int16_t slot :
         {int16_t(-1), book.book().payeeSlot, book.book().dateSlot, book.book().numberSlot}) {
        IndexSetCurrent(book.table(), slot);
        orders.emplace_back();
        for (int16_t moved = DbfTop(book.table()); moved == 0; moved = DbfSkip(book.table(), 1))
            if (DbfDeleted(book.table()) == 0)
                orders.back().push_back(checkbook::fieldText(book.table(), "PAYEE"));
        std::sort(orders.back().begin(), orders.back().end());
    }
    return orders;
}

}  // namespace cbtest
