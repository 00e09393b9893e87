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

// One queue as the scheduler describes it.  The texts lie in the same block as the
// records (after the last record), so the whole list is one block; a text the scheduler
// does not give is "".  The utility library's public C header repeats this definition
// under the same guard: change both together.
#ifndef KOBEL_PRQINFO3_DEFINED
#define KOBEL_PRQINFO3_DEFINED
typedef struct PRQINFO3 {
  char* pszName;         // the queue's name, as jobs name it
  char* pszDescription;  // what the administrator calls the printer
  char* pszLocation;     // where it stands
  char* pszDriver;       // the driver, as make and model
  uint16_t fDefault;     // 1 for the user's default queue, else 0
  uint16_t fsState;      // PRQ_STATE_*
} PRQINFO3;
#endif

// Results of SplEnumQueue.
inline constexpr ULONG SPL_NO_ERROR = 0;
inline constexpr ULONG ERROR_NOT_SUPPORTED = 50;      // a computer name: remote spoolers are not reached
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
