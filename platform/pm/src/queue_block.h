// Packing queue descriptions into one caller-owned block of PRQINFO3 records.
#pragma once

#include <cstddef>
#include <vector>

#include "cups_queues.h"
#include "pm/spooler.h"

namespace kobel::pm {

// The bytes that `queues` take as one block.
std::size_t queueBlockSize(const std::vector<PrinterQueue>& queues);

// Places as many whole records of `queues` (in order) as fit in `size` bytes at `block`,
// which must be aligned for PRQINFO3; returns how many were placed.
std::size_t packQueueBlock(const std::vector<PrinterQueue>& queues, void* block, std::size_t size);

}  // namespace kobel::pm
