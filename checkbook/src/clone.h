#pragma once
// Account cloning: a new checkbook started from the open one, with every live
// transaction in the register's order, or with the uncleared ones only followed by one
// cleared offset transaction that carries the total of the cleared ones, so that the
// new checkbook ends with the same balance. The new checkbook's indexes are made by
// its first open.

#include <string>

#include "tabkit.h"
#include "ui/window.h"

namespace checkbook {

inline constexpr const char* kOffsetPayee = "!!Offset Transaction";
inline constexpr const char* kOffsetMemo = "Created by cloning";

// Clones the checkbook open on `table` into the descriptor the user chose (".KBK" is
// appended to a name without one): all transactions when `all` is 1, else the
// uncleared ones with the offset. The new table and descriptor are made whole beside the
// target and only then put in place of an existing checkbook's, which is left as it was
// when anything fails. A failure is shown once, as "Unable to clone the account" owned by
// `owner`; the open checkbook keeps its order and the engine its date format either way.
void cloneCheckbook(const std::string& chosenPath, DbfTable* table, int all, IWindow* owner);

}  // namespace checkbook
