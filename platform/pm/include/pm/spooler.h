#pragma once
// The print spooler's queue enumeration, on the CUPS scheduler: every CUPS destination
// (printer or class, instances left out) is one queue.

#include "pm/os2def.h"

// The one information level offered: one PRQINFO3 per queue.
inline constexpr ULONG SPL_QUEUE_INFO_LEVEL = 3;

// PRQINFO3::fsState, the scheduler's own printer states.
inline constexpr USHORT PRQ_STATE_IDLE = 3;
inline constexpr USHORT PRQ_STATE_PROCESSING = 4;
inline constexpr USHORT PRQ_STATE_STOPPED = 5;

// One queue as the scheduler describes it: PRQINFO3 of kobel/common.h (through
// pm/os2def.h), whose fsState is one of the PRQ_STATE_* above.

// Results of SplEnumQueue.
inline constexpr ULONG SPL_NO_ERROR = 0;
inline constexpr ULONG ERROR_NOT_SUPPORTED =
    50;  // a computer name: remote spoolers are not reached
inline constexpr ULONG ERROR_INVALID_PARAMETER = 87;  // a null count pointer
inline constexpr ULONG ERROR_INVALID_LEVEL = 124;     // a level other than 3
inline constexpr ULONG ERROR_MORE_DATA = 234;         // some queues did not fit
inline constexpr ULONG NERR_BufTooSmall = 2123;       // no queue fitted
inline constexpr ULONG NERR_SpoolerNotLoaded = 2161;  // the scheduler cannot be reached

// Lists the local queues into `buffer` (`bufferSize` bytes, null with size 0 to ask for
// the size).  `*returned` receives the number of records placed, `*total` the number of
// queues, `*needed` the bytes that all of them take.  Records are placed whole, in the
// scheduler's order, as many as fit.
ULONG SplEnumQueue(PCSZ computerName, ULONG level, PVOID buffer, ULONG bufferSize, PULONG returned,
                   PULONG total, PULONG needed, PVOID reserved);
