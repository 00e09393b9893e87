// The body of DbfZap, which the finishing of an interrupted zap calls again.
#pragma once

#include "dbf/table.h"

namespace tk::ops {

// Empties a table opened exclusively, its memo file and its open indexes (DbfZap).
Status Zap(DbfTable* table);

}  // namespace tk::ops
