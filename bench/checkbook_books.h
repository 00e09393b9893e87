// The checkbooks the checkbook benchmarks load: a household's mix of checks, deposits
// and withdrawals, some cleared, in any number.
#pragma once

#include <string>

namespace bench {

// Makes BOOK<count>.KBK in `directory` with `count` transactions and its three
// indexes; returns the descriptor's path. Ends the process when it cannot.
std::string makeBook(const std::string& directory, int count);

}  // namespace bench
