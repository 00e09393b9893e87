// SplEnumQueue: the spooler's enumeration as a thin shell over the CUPS listing.
#include "pm/spooler.h"

#include <cstdint>
#include <limits>

#include "cups_queues.h"
#include "queue_block.h"

namespace {

// Saturates instead of wrapping: where size_t has 64 bits, a plain cast would turn 4294967296 into
// 0 and report an empty list.
ULONG clampToUlong(std::size_t value)
{
    return value > std::numeric_limits<ULONG>::max() ? std::numeric_limits<ULONG>::max()
                                                     : static_cast<ULONG>(value);
}

bool alignedForRecords(const void* buffer)
{
    return reinterpret_cast<std::uintptr_t>(buffer) % alignof(PRQINFO3) == 0;
}

}  // namespace

ULONG SplEnumQueue(PCSZ computerName, ULONG level, PVOID buffer, ULONG bufferSize, PULONG returned,
                   PULONG total, PULONG needed, PVOID)
{
    // Checked before the counts are zeroed through these pointers; every later error return then
    // leaves all three at 0.
    if (!returned || !total || !needed) return ERROR_INVALID_PARAMETER;
    *returned = *total = *needed = 0;
    if (computerName && *computerName) return ERROR_NOT_SUPPORTED;
    if (level != SPL_QUEUE_INFO_LEVEL) return ERROR_INVALID_LEVEL;
    // A size of 0 skips both buffer checks, so a null buffer is fine when only the size is asked
    // for.
    if (bufferSize > 0 && (!buffer || !alignedForRecords(buffer))) return ERROR_INVALID_PARAMETER;

    kobel::pm::QueueListing listing = kobel::pm::listCupsQueues();
    if (!listing.reachable) return NERR_SpoolerNotLoaded;
    *total = clampToUlong(listing.queues.size());
    *needed = clampToUlong(kobel::pm::queueBlockSize(listing.queues));
    std::size_t placed =
        bufferSize > 0 ? kobel::pm::packQueueBlock(listing.queues, buffer, bufferSize) : 0;
    *returned = clampToUlong(placed);
    // With no queues, 0 equals 0 and even a size request succeeds. With three queues, room for two
    // gives ERROR_MORE_DATA and room for none NERR_BufTooSmall; total and needed are filled in
    // either way.
    if (placed == listing.queues.size()) return SPL_NO_ERROR;
    return placed == 0 ? NERR_BufTooSmall : ERROR_MORE_DATA;
}
