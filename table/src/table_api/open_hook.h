// The seam through which an open lets the table operations finish one of theirs that
// was cut short (ops/interrupted.cpp defines it): an open calls it once the table file
// is open and its mode set, before anything is read.
#pragma once

#include <string>

#include "base/status.h"
#include "dbf/table.h"

namespace tk::open_hook {

// See ops::FinishInterrupted.
Status FinishInterrupted(const std::string& path, DbfTable* table);
// See ops::FinishForMissingTable: called when the table file does not open.
bool FinishForMissingTable(const std::string& path);

}  // namespace tk::open_hook
