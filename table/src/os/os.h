// Operating-system services of the table engine: files, share modes, byte-range
// locks, the critical section, memory blocks and today's date.  Nothing else in the
// engine touches a system call for these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/status.h"

namespace tk::os {

// A raw file descriptor; kNoFile when none is open.
using FileHandle = int;
inline constexpr FileHandle kNoFile = -1;

// Lock time-outs in milliseconds.
inline constexpr int kLockTimeoutMs = 2000;
inline constexpr int kMemoLockTimeoutMs = 1000;

// The time-out of one try for the header lock; kLockTimeoutMs unless a test has set
// another (the setter returns the previous value; ms below 0 counts as 0).
int HeaderLockTimeoutMs();
int SetHeaderLockTimeoutMs(int ms);

// What an open is for; the status codes of a failed open differ for memo files.
enum class FileRole { Table, Memo };

// Opens an existing table or memo file with the access and share flags of the open
// mode (2 exclusive read/write, 3 read-only shared, anything else read/write shared).
// Gives the handle, or a failure whose code is -51 access/sharing (Refused), -53 not
// found (-58 for a memo file; NotFound), -52 too many files or -999 otherwise (Io).
Status OpenFile(const char* path, int16_t openMode, FileRole role, FileHandle* out);

// Creates a new table or memo file (exclusive share), replacing an existing one only
// once the exclusive share lock is held.  Fails with -51, -53, -52 or -999 as OpenFile.
Status CreateFile(const char* path, FileHandle* out);

// Opens an index file: modes 2 exclusive read/write, 3 read-only shared, others
// read/write shared.  `create` makes a new file (or replaces one) instead.
// Returns the handle or kNoFile.
FileHandle OpenIndexFile(const char* path, int16_t openMode, bool create);

// Closes a handle (its share lock and byte-range locks go with it).  Fails (-1) for
// no handle (Invalid) or a failed close (Io).
Status CloseFile(FileHandle file);

// Positioned transfers that survive EINTR and short counts.  They return the number
// of bytes transferred (less than asked only at end of file for reads), or -1.
int64_t ReadAt(FileHandle file, void* buffer, size_t count, uint64_t offset);
int64_t WriteAt(FileHandle file, const void* buffer, size_t count, uint64_t offset);

// Transfers at the handle's current position, which they advance.
int64_t Read(FileHandle file, void* buffer, size_t count);
int64_t Write(FileHandle file, const void* buffer, size_t count);
enum class Whence { Start, Current, End };
// Moves the current position; returns the new position or -1.
int64_t Seek(FileHandle file, int64_t offset, Whence whence);

int64_t FileSize(FileHandle file);  // -1 on failure
// Cuts or extends the file; fails (-1) for a size beyond any offset (Invalid) or a
// failed call (Io).
Status SetFileSize(FileHandle file, uint64_t size);
Status Flush(FileHandle file);  // fsync; fails (-1, Io)

// Names in a directory.  RenameFile replaces `to` atomically; LinkFile gives the file
// `from` the second name `to`, which must not exist.  SyncDirectoryOf makes the names
// of the directory that holds `path` durable.  All fail with -1 (Io).
Status RenameFile(const char* from, const char* to);
Status LinkFile(const char* from, const char* to);
Status SyncDirectoryOf(const char* path);

// Byte-range locks that exclude every other handle, of this process or another.
// Exclusive unless `shared`; polled until timeoutMs has passed (0 = one try).
// Fails with -1: Refused when another handle holds the range until the time-out,
// Invalid for an empty range or one reaching the share byte, Io on any other failure.
Status LockRange(FileHandle file, uint64_t offset, uint64_t length, int timeoutMs,
                 bool shared = false);
// Releases exactly a range that was locked; fails with -1 (Invalid or Io).
Status UnlockRange(FileHandle file, uint64_t offset, uint64_t length);

// The process-wide critical section (a recursive mutex).  Never hold it while
// waiting for a byte-range lock.
void EnterCritSec();
void ExitCritSec();
class CritSecGuard {
public:
    CritSecGuard() { EnterCritSec(); }
    ~CritSecGuard() { ExitCritSec(); }
    CritSecGuard(const CritSecGuard&) = delete;
    CritSecGuard& operator=(const CritSecGuard&) = delete;
};

// Zero-filled memory blocks; MemAlloc returns nullptr when none is available.
void* MemAlloc(size_t size);
void MemFree(void* block);

// Today's local date.
struct Date {
    int year;   // e.g. 2024
    int month;  // 1..12
    int day;    // 1..31
};
Date Today();

// The failure of an errno value: its code from the table of open failures, and the
// cause Refused (-51), NotFound (-53, -58) or Io (anything else).
Status StatusFromErrno(int error, FileRole role);

}  // namespace tk::os
