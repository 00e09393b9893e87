/*
 * tabkit.h - the C interface of tabkit32, the table engine.
 *
 * tabkit32 reads and writes dBASE III, dBASE IV, FoxPro and Clipper tables (.DBF), their
 * memo files (.DBT, .FPT) and their .NDX and .NTX indexes through handles and field
 * references.  Every function is a plain C function; integer widths are fixed (int16_t,
 * int32_t; `long` is never used, since it is 64 bits wide on this platform).
 *
 * Handles.  DbfOpen, DbfCreate and DbfCreateFile give a DbfTable pointer; it stays
 * valid until DbfClose or DbfCloseAll.  Handles are not validated: a NULL, closed or
 * foreign pointer is undefined behaviour unless a function says otherwise.  One handle
 * must not be used by two threads at once; different handles may.  Every open table is
 * listed in a process-wide registry under its alias (DbfHandle).
 *
 * Records.  Records are numbered from 1 to the record count.  Each handle has one
 * current record: its number (DbfRecno) and its bytes in the record buffer, which the
 * field functions read and change.  Byte 0 of the buffer is the deletion flag (' '
 * live, '*' deleted), the fields follow without separators.  Moves (DbfGo, DbfSkip,
 * DbfTop, DbfBottom, seeks, index moves) load the buffer; field writers change only
 * the buffer, and DbfWriteRec stores it.  After a skip past the last record the buffer
 * is blank and holds no record (DbfDeleted gives 0, DbfLocate finds nothing); the
 * record number stays on the last record.  An empty table opens with record number 1
 * and a zero-filled buffer.
 *
 * Open modes (OpenMode).  1 shared read/write; 2 exclusive: no other handle, of this
 * process or another, can open the file meanwhile (FldChangeName needs it); 3 read-only,
 * shared: every write fails, locks are taken as shared locks, which still exclude every
 * writer's lock of the same bytes; 4 shared read/write without the header lock, for a
 * single writing process only (two appenders could take the same record number).
 * Index files are opened with the share mode of their table.
 *
 * Statuses.  0 is success, negative values are the TK_ERR_* codes below; several codes
 * stand for more than one failure, and each function says which it gives.  Functions
 * that return a count, a record number or a pointer give -1, 0 or NULL as they say.
 * No function lets a C++ exception escape: an allocation failure gives -50, or the
 * function's failure value where it has no status.
 *
 * Indexes.  A table carries up to 16 index slots (0 to 15); the current slot orders
 * DbfSkip, DbfTop, DbfBottom, DbfLocate and the seeks, -1 meaning natural record order.
 * Every record write and append keeps every open index of the handle in step; an
 * index that is not open while records change falls out of step and needs
 * IndexReindex.  Keys are dBASE expressions over the table's fields; RECNO() in a key
 * always gives the record being keyed.
 *
 * Locks.  A handle holds at most one record or whole-file lock at a time, in one of
 * three byte-range schemes (LockType); processes that share a table must agree on the
 * scheme.  Every request waits up to 2000 ms.  Locks belong to the handle: a second
 * handle of the same process is refused like another process, and closing a handle
 * releases everything it held.  All locks are Linux open-file-description locks
 * (F_OFD_SETLK); classic POSIX fcntl record locks of another program conflict with
 * them on the same bytes.
 *
 * Several processes.  In the shared modes nothing is cached between calls: a record
 * number beyond the count the handle knows makes it re-read the header first, so
 * records appended by other processes are found, and every index operation re-reads
 * the index file.  An exclusive handle (mode 2), which no one else can share, keeps
 * the table header, index pages (up to 1 MiB an index) and blocks of records read
 * ahead for sequential reads between calls; its writes still reach the file before
 * the call returns.  Appends serialise on the header lock (not in modes 2 and 4).  A
 * record write takes no lock of its own: writers that may change the same record lock
 * it first, re-read it (DbfGo) and then write it (see DbfWriteRec).  Each move, seek
 * or find on an index of a shared handle holds the index's write byte as a read lock
 * for the call (see below): a writer changes several pages for one key, and a reader
 * waits until the tree is whole again, so a walk in index order meets every key that
 * was in the index when it began, in order, once, while other processes write.
 *
 * The reserved bytes that other programs must honour to interoperate (H header length,
 * R record length, N record count; offsets and lengths in bytes):
 *
 *   file   lock                       offset                length
 *   table  Clipper record n           1,000,000,000 + n     1
 *   table  Clipper whole file         1,000,000,000         1,000,000,000
 *   table  dBASE IV record n          4,026,531,838 - n     1          probe: (a)
 *   table  dBASE IV whole file        4,026,531,838         1          probe: (b)
 *   table  dBASE III record n         H + (n - 1) R         R
 *   table  dBASE III whole file       0                     H + R N
 *   table  header lock                0                     H
 *   any    share-mode byte            2^62                  1
 *   index  index write byte           2^62 - 16             1
 *
 * - Record and file locks are exclusive and held until DbfUnlock or close.  A dBASE IV
 *   locker then probes the other side: (a) the file byte (4,026,531,838, 1), (b) the
 *   record bytes (4,026,531,838 - N, N); the probe is locked and released at once, and
 *   a refused probe gives the lock back.  The Clipper and dBASE IV ranges lie beyond
 *   the data and exclude only other lockers; the dBASE III ranges cover the records.
 * - The header lock serialises appends and header rewrites: exclusive, 10 tries of
 *   2000 ms for an append, one try at close; not taken in modes 2 and 4, nor while the
 *   handle holds a dBASE III file lock (which covers it).
 * - The share-mode byte (2^62 = 4,611,686,018,427,387,904) of every table, memo and
 *   index file: a read lock for each shared open (modes 1, 3, 4), a write lock for an
 *   exclusive one (mode 2); never waited for, a conflict is a sharing violation (-51).
 * - The index write byte serialises writers of one index file: exclusive, waited for up
 *   to 10 s.  A record write, append, delete or recall that changes keys takes the byte
 *   of every open index before it changes anything (after its table locks, in the order
 *   of the files' device and inode numbers) and holds them until every key is in; a
 *   rebuild holds it throughout.  Index moves, seeks and finds of the shared modes take
 *   it as a read lock for the call (waited for up to 10 s; -1 when not had).
 * - A read-only handle takes record, file and header locks as read locks.
 * - The busy byte (2^62 + 1) of a temporary file of a pack, zap or intent file: a write
 *   lock for as long as the operation that made it runs, so that no other process takes
 *   it for a leftover.
 *
 * What survives.  No change is cached: when a call returns, its bytes are in the files
 * (with the system), so a process that is killed loses nothing that was acknowledged.
 * What a kill, a full disk or a file-size limit can do to each kind of file:
 * - Table file: a record is written in one write; an append writes the record, then
 *   the count, so a kill leaves the old count (the new bytes past it are unused; readers
 *   that read to the end of the file may show them) or the new one.  An append that
 *   fails for lack of space is cut back to the records counted.
 * - Memo file: a new or longer text goes to new blocks before the record names them, so
 *   a kill leaves the old memo or the new one (the unfinished blocks are unused space).
 *   A dBASE IV or FoxPro text rewritten in its own blocks is written with its block
 *   header in one write.  A memo write that fails for lack of space cuts the memo file
 *   back to its old end, and later writes place new blocks past any tail a killed write
 *   left.
 * - Index files: one key change writes several pages; a kill between a record's write and
 *   its key changes, or within them, leaves the index without that record's new key (or
 *   with its old one): nothing detects this at the next open, IndexReindex mends it.
 *   IndexReindex builds the new index in a work file and then copies it over the old one
 *   in pieces of 256 KiB: a kill before the copy leaves the old index, one within the
 *   copy of a larger index can leave it partly copied.  IndexCreate builds the
 *   new index in a work file beside the target and renames it over the target when it is
 *   complete: a kill or a full disk leaves the old index (or none).  The work file of a
 *   killed create or reindex is removed by the next create or reindex of that index or
 *   the next exclusive open of a table in its directory.
 * - Pack: the packed table (and with packed memos its memo file) is built under
 *   temporary names and forced to disk; then an intent file "<table>.intent" beside the
 *   table, naming the temporaries and the indexes beside the table, is written, forced to
 *   disk and renamed into place, and only then are the files renamed and the indexes
 *   rebuilt; the intent goes once that is on disk.  A pack killed or failing before the
 *   intent leaves the original files; one killed after it is finished by the next open
 *   of the table (any mode): the renames still due are made and the named indexes rebuilt
 *   (made again from the key the intent keeps when a cut rebuild left one that no longer
 *   opens) before the open reads anything.  Indexes in other directories are not named
 *   and need IndexReindex after a killed pack.  A full disk stops a pack before its
 *   renames.
 * - Zap of a table with a memo file or open indexes beside it writes an intent first; the
 *   next open after a kill zaps again and rebuilds the named indexes.
 * - DbfSort builds its destination under temporary names beside it, held while it
 *   runs, and forces them to disk; then an intent file "<destination>.intent" is written
 *   as for a pack, and only then are the memo file and the table renamed into place; the
 *   intent goes once that is on disk.  A sort killed or failing before the intent leaves
 *   no destination (or an existing one as it was) and its temporaries; one killed after
 *   it is finished by the next open of the destination (any mode, also when the new
 *   table is not yet in place): the renames still due are made.  No index is rebuilt:
 *   the sort changes none.  A full disk stops a sort before its renames.
 * - Temporaries ("$$<n>.DBF", "$$<n>.DBT", "$$<n>.FPT") that no process holds are removed
 *   by the next pack, sort and exclusive open in their directory, except those an
 *   intent file names; an index creation's work files likewise (see above).
 * - The next open of a table beside an intent file gives -51 while the process that
 *   wrote it still runs (or another open is finishing it), and -62 when the intent file
 *   cannot be read or the files are in no state it allows (nothing is changed then: the
 *   files are for a person to judge).
 * After a power loss or a system crash only what was forced to disk is certain: the
 *   table file at DbfFlushWrite; a pack's, a zap's and a sort's files and intent (each
 *   forced before the step that depends on it, the directory too), so that these are
 *   whole or not done after a power loss as after a kill.  Everything else is written back by
 *   the system later, in its own order: the last changes to a table, memo or index may be
 *   missing or only partly there, and an index may then disagree with its table
 *   (IndexReindex mends it).
 */
#ifndef TABKIT_H
#define TABKIT_H

#include <stddef.h>
#include <stdint.h>

#if defined(TABKIT_BUILDING)
#define TABKIT_API __attribute__((visibility("default")))
#else
#define TABKIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------- types */

/* The control block of one open table; callers only hold pointers to it. */
typedef struct DbfTable DbfTable;

/* A field definition as passed to the create functions: exactly 17 bytes.  Widths:
 * C 1 to 254, N 1 to 20 (wider ones are cut to these and the cut width is written
 * back), D 8, L 1, M 10 (set whatever is passed). */
#pragma pack(push, 1)
typedef struct FldDef {
    char name[12];    /* at most 10 characters, NUL-terminated */
    char type;        /* 'C', 'D', 'L', 'M' or 'N' */
    int16_t width;    /* field width in bytes */
    int16_t decimals; /* decimals of an 'N' field */
} FldDef;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(FldDef) == 17, "FldDef must be packed to 17 bytes");
#else
_Static_assert(sizeof(FldDef) == 17, "FldDef must be packed to 17 bytes");
#endif

/* How a table is opened (any other value behaves as TK_OPEN_SHARED). */
typedef int16_t OpenMode;
#define TK_OPEN_SHARED 1    /* shared read/write (the library default) */
#define TK_OPEN_EXCLUSIVE 2 /* exclusive read/write */
#define TK_OPEN_READONLY 3  /* read-only, shared */
#define TK_OPEN_NOHDRLOCK 4 /* shared read/write without the header lock */

/* The kind of a table: it chooses the signature and memo file of a new table with
 * memo fields; one without memo fields is always signature 0x03 and reports 0. */
typedef int16_t DatabaseType;
#define TK_DB_DBASE3 0
#define TK_DB_DBASE4 1
#define TK_DB_FOXPRO 2

/* The byte-range scheme of record and file locks (ranges in the table above); the
 * library default is TK_LOCK_CLIPPER (SetDefaultLockType). */
typedef int16_t LockType;
#define TK_LOCK_CLIPPER 0
#define TK_LOCK_DBASE4 1
#define TK_LOCK_DBASE3 2

/* The result of moving by records (DbfSkip, IndexSkip): moved; stopped at the first
 * record; stopped past the last; failed.  IndexSkip may also give a negative status. */
typedef int16_t SkipStatus;
#define TK_SKIP_MOVED 0
#define TK_SKIP_TOP 1
#define TK_SKIP_BOTTOM 3
#define TK_SKIP_FAILED (-1)

/* The result of the seeks; negative values are status codes.  FOUND: the key equals an
 * index key over its whole length; FOUND_SHORTER: the search key is shorter and equals
 * the leading part of an index key; NEXT_GREATER: not found, the table stands on the
 * record of the next greater key; LAST_KEY: not found, past the last key, the table
 * stands on the record of the last key (an empty index leaves it where it was). */
typedef int16_t SeekStatus;
#define TK_SEEK_FOUND 0
#define TK_SEEK_FOUND_SHORTER 1
#define TK_SEEK_NEXT_GREATER 2
#define TK_SEEK_LAST_KEY 255

/* The kind of an index; TK_INDEX_BY_NAME takes it from the file name's extension. */
typedef int16_t IndexKind;
#define TK_INDEX_NDX 0
#define TK_INDEX_NTX 1
#define TK_INDEX_BY_NAME 15

/* ---------------------------------------------------------- status codes */
/* What each code can mean across the library; every function says which it gives. */

/* clang-format off */
#define TK_OK 0
#define TK_ERR_FAILED (-1)          /* I/O error, out of range, not found, no current index, duplicate */
#define TK_ERR_DATE (-2)            /* invalid date; unlock while file locked; not memo; release failed */
#define TK_ERR_TOO_WIDE (-3)        /* number too wide; lock record out of range; memo unreachable */
#define TK_ERR_NO_VALUE (-4)        /* no value given; memo read failed */
#define TK_ERR_NO_FIELD (-5)        /* no such field; unsupported field type or memo kind */
#define TK_ERR_NOT_MEMO (-6)        /* not a memo field; buffer too small */
#define TK_ERR_DB3_MEMO_IO (-7)     /* dBASE III memo file input/output failed */
#define TK_ERR_NO_MEMORY (-50)      /* out of memory; all 16 index slots in use */
#define TK_ERR_ACCESS (-51)         /* access denied, sharing violation, lock refused, read-only */
#define TK_ERR_TOO_MANY_FILES (-52) /* too many open files */
#define TK_ERR_NOT_FOUND (-53)      /* file or path not found */
#define TK_ERR_BAD_HANDLE (-54)     /* invalid file handle; other table not available */
#define TK_ERR_WRITE_FAULT (-55)    /* write fault */
#define TK_ERR_READ_HEADER (-56)    /* reading a header or the field descriptors failed */
#define TK_ERR_NOT_TABLE (-57)      /* not a table file */
#define TK_ERR_MEMO_OPEN (-58)      /* opening the memo file failed */
#define TK_ERR_SORT (-59)           /* sort or create-from-file failed */
#define TK_ERR_APPEND_TYPE (-60)    /* unsupported append or copy type */
#define TK_ERR_NOT_EXCLUSIVE (-61)  /* the operation needs the table opened exclusively */
#define TK_ERR_UNFINISHED (-62)     /* an interrupted operation's intent file cannot be followed */
#define TK_ERR_NO_LEAF (-110)       /* the index cursor stands on no leaf: the index has no key */
#define TK_ERR_NO_INDEX (-113)      /* no index open */
#define TK_ERR_INDEX_WRITE (-114)   /* creating or writing an index or work file failed */
#define TK_ERR_NO_SLOT (-115)       /* no such index slot */
#define TK_ERR_INDEX_KIND (-116)    /* unsupported index kind or key type */
#define TK_ERR_INDEX_OPEN (-117)    /* opening the index file failed */
#define TK_ERR_OUT_OF_STEP (-118)   /* a failed write could not be taken back: IndexReindex */
#define TK_ERR_EXPRESSION (-119)    /* key expression does not compile */
#define TK_ERR_OS (-999)            /* any other operating-system failure */
/* clang-format on */

/* ------------------------------------------------- settings and version */
/* Library-wide: they hold for every table of the process at once, open ones included,
 * and are kept nowhere on disk.  Any thread may read or set them, but they are meant to
 * be set before tables are used. */

/* SetPadding: on (non-zero), FldCopy keeps trailing blanks and DbfSeek and DbfNSeek pad
 * a character key with blanks to the key length; default off.  Returns the previous
 * flag.  GetPadding returns the flag. */
TABKIT_API uint8_t SetPadding(uint8_t flag);
TABKIT_API uint8_t GetPadding(void);
/* SetDbfDateFormat: the picture of FldCopyDate and FldReplaceDate (see CvtDateToChar),
 * default "MM/DD/YY"; an empty text sets the default again.  0, or -1 for NULL or a
 * text of 32 characters or more (the format stays).  GetDbfDateFormat copies it with
 * its NUL into `buffer` (32 bytes) and returns `buffer` (NULL for NULL). */
TABKIT_API int16_t SetDbfDateFormat(const char* format);
TABKIT_API char* GetDbfDateFormat(char* buffer);
/* SetDefaultLockType: the scheme of DbfLock, DbfDelete, DbfRecall, DbfMarkAll and the
 * index builds' file lock; default TK_LOCK_CLIPPER.  Returns the previous type; a value
 * that is no LockType changes nothing (and the current type is returned). */
TABKIT_API int16_t SetDefaultLockType(int16_t type);
TABKIT_API int16_t GetDefaultLockType(void);
/* SetCentury: the century of years given with two digits (CvtCharToDate, FldReplaceDate
 * with a picture without "C"): the digits of (base / 100) mod 100, with no windowing, so
 * the default 1900 reads "01/15/24" as 15 January 1924.  Any value is taken; returns the
 * previous base. */
TABKIT_API int32_t SetCentury(int32_t base);
TABKIT_API int32_t GetCentury(void);
/* The memo filter: the byte `filter` reads as `replacement` in filtered memo reads
 * (default 0x8D as 0x0D).  Both return 0; GetMemoFilter skips a NULL pointer. */
TABKIT_API int16_t SetMemoFilter(char filter, char replacement);
TABKIT_API int16_t GetMemoFilter(char* filter, char* replacement);
/* DbfSetDeleted: on (non-zero stores 1), DbfSkip, DbfTop, DbfBottom and the seeks pass
 * over records marked deleted; DbfGo and DbfReadRec still reach them.  Default off.
 * Returns the previous flag. */
TABKIT_API int16_t DbfSetDeleted(int16_t flag);
/* SetAllowNulls: off (the default), DbfWriteRec turns every NUL byte of the record
 * buffer into a blank before it writes.  Returns the previous flag. */
TABKIT_API uint8_t SetAllowNulls(uint8_t flag);
TABKIT_API uint8_t GetAllowNulls(void);
/* SetAutoPack: on, DbfCloseAll packs each table opened exclusively before closing it
 * (DbfPackAndReindex, memos not packed).  Returns the previous flag. */
TABKIT_API uint8_t SetAutoPack(uint8_t flag);
TABKIT_API uint8_t GetAutoPack(void);
/* SetDbfOpenMode: the open mode of DbfUse and of the open that ends DbfCreate and
 * DbfCreateFile; default 1.  1 to 4 are taken, any other value sets 1.  Returns the
 * previous mode. */
TABKIT_API int32_t SetDbfOpenMode(int32_t mode);
TABKIT_API int32_t GetDbfOpenMode(void);
/* The library's version: 3.0 build 104, revision 0.  NULL pointers are skipped;
 * always 0. */
TABKIT_API int16_t tabKITVersion(uint8_t* major, uint8_t* minor, uint16_t* build);
TABKIT_API int16_t tabKITVersionAndRev(uint8_t* major, uint8_t* minor, uint8_t* revision,
                                       uint16_t* build);

/* ----------------------------------------------------------- conversions */
/* Pure functions over caller buffers, independent of the host's locale.  A stored date
 * is 8 characters "CCYYMMDD" (not terminated inside a record); a blank date is 8
 * blanks.  None of them validates a buffer's size: the caller provides what each says. */

/* The number at the start of the first min(length, 49) characters of `text` (up to a
 * NUL): leading white space, a sign, decimal digits with an optional point and
 * exponent; reading stops at the first other character ("1,000" gives 1).  0 when there
 * is no number, for NULL or a length below 1. */
TABKIT_API double CvtAsciiToDouble(const char* text, int16_t length);
/* Writes `value` right-aligned in `width` characters with exactly `decimals` digits
 * after the point (none and no point for 0), rounded, and a NUL: `out` needs width + 1
 * bytes.  A negative value that rounds to zero shows no sign.  0, or -1 when the text
 * would be wider than `width` or the value is not finite: `out` is then `width`
 * asterisks. */
TABKIT_API int16_t CvtDoubleToAscii(double value, int16_t width, int16_t decimals, char* out);
/* The Julian day number of a stored date in the proleptic Gregorian calendar (1 January
 * 2000 gives 2451545); this is the seek key of a date index.  0 and the number in
 * *julian; -2 for a blank date (1e100 stored, which sorts after every date); -1 for an
 * invalid date, NULL or text that is no date (nothing stored). */
TABKIT_API int16_t CvtDateToIndex(const char* date, double* julian);
/* Formats a stored date through a picture in which the upper-case letters C, Y, M and D
 * take the date's digits of century, year, month and day (every other character is
 * literal); three or more M show the month's name cut to the run ("Febuary" is spelled
 * so); runs of blanks in the result become one blank.  For 15 March 2024, "MM/DD/YY"
 * gives "03/15/24" and "DD MMM CCYY" "15 Mar 2024".  `out` needs the picture's length
 * + 1 bytes.  Returns `out`. */
TABKIT_API char* CvtDateToChar(const char* date, const char* picture, char* out);
/* The reverse of CvtDateToChar: reads `text` through `picture` into a stored date and a
 * NUL (`out`, 9 bytes).  A part the picture lacks becomes "01", the century comes from
 * SetCentury; a month name is matched on three letters in any case.  A text that is
 * blank wherever the picture has a letter gives a blank date.  Nothing is validated:
 * check the result with CvtDateToIndex.
 * Returns `out`. */
TABKIT_API char* CvtCharToDate(const char* text, const char* picture, char* out);
/* Replaces every byte `from` (NUL included) among the first `length` bytes by `to`;
 * returns how many were replaced. */
TABKIT_API int32_t CvtCharReplace(char* buffer, uint32_t length, char from, char to);
/* Fills `string` with blanks, or cuts it, to exactly `length` characters and writes a
 * NUL at [length] (the buffer needs length + 1 bytes; a negative length counts as 0).
 * Returns `string`. */
TABKIT_API char* DbfPadString(char* string, int16_t length);
/* The four-character Soundex code of the letters at the start of `text` into `out` (5
 * bytes): "Robert" gives "R163".  A text that does not begin with a letter gives "".
 * Returns `out`. */
TABKIT_API char* DbfSoundex(const char* text, char* out);

/* ------------------------------------------------ tables (open, create) */
/* Open and create return the handle, or NULL with the reason in *status (which may be
 * NULL).  A name whose last path component has no '.' gets ".Dbf" appended; a name that
 * is empty or longer than 259 characters (".Dbf" included) gives -53. */

/* Creates a table from `fieldCount` definitions and opens it in the default open mode
 * (SetDbfOpenMode).  Every definition is checked before any file is touched: names of 1
 * to 10 characters, not beginning with 0x0D (the byte that ends the descriptors), unique
 * without regard to case (stored in upper case); type letters
 * C, D, L, M, N in upper case; C and N widths of at least 1; decimals 0 to 255; 1 to
 * 1022 fields; else -5 (widths already cut stay written back).  An existing file of the
 * name is replaced unless another handle has it open (-51).  `databaseType` chooses the
 * signature and memo file when there are M fields (any other value than 1 or 2 makes
 * dBASE III); `memoBlockSize` is the new dBASE IV or FoxPro memo file's block size (one
 * outside 24 to 16384, 0 included, takes GetDefaultBlockSize).
 * With M fields the memo file is created beside the table (see the memo section); when
 * it cannot be made the open reports it (-58 or another open status), and the .DBF stays.
 * Statuses: -5; -51, -52, -53, -999 creating the file; -51, -54, -55, -999 writing it;
 * then those of DbfOpen. */
TABKIT_API DbfTable* DbfCreateFile(const char* name, int16_t fieldCount, FldDef* fields,
                                   int16_t* status, int16_t databaseType, int16_t memoBlockSize);
/* DbfCreateFile with TK_DB_DBASE3 and the default memo block size. */
TABKIT_API DbfTable* DbfCreate(const char* name, int16_t fieldCount, FldDef* fields,
                               int16_t* status);
/* Opens an existing table in `openMode` (see the overview).  The first record is
 * loaded (DbfTop in natural order: SET DELETED applies); an empty table gets a
 * zero-filled buffer; record number 1 either way.  No lock is held; the lock scheme is
 * the default one.  Statuses: -50; -51 access denied or a share mode refused (the file is
 * open exclusively elsewhere, or open at all when mode 2 is asked); -52; -53 not found;
 * -56 the header or field descriptors cannot be read or do not fit together (a table
 * without descriptors, record length 1 and above, opens: its records hold only their
 * deletion flags); -57 not a
 * table (unknown signature or impossible lengths); -58 the memo file does not exist; for
 * the memo file also -51, -52, -999 as for the table, -56 its header cannot be read or
 * gives a block size of 0; -999.  Beside an intent file of a pack or zap that was cut
 * short, the open first finishes that operation (see "What survives"): -51 while its
 * process still runs or another open finishes it, -62 when the intent cannot be
 * followed, -114 when an index it names could not be rebuilt (the intent stays for the
 * next open), -1 when one of its renames fails.  An exclusive open removes the
 * temporaries of killed operations in the table's directory. */
TABKIT_API DbfTable* DbfOpen(const char* name, int16_t openMode, int16_t* status);
/* DbfOpen in the default open mode, without a status. */
TABKIT_API DbfTable* DbfUse(const char* name);
/* Closes the table: when a record was written through this handle the header's record
 * count is rewritten under the header lock (a larger count on disk is kept; the date
 * bytes stay as they were read), then the indexes and the file are closed, which
 * releases every lock of the handle, and the handle is freed.  0, or -1 when the header
 * rewrite or the close failed; the handle is invalid either way. */
TABKIT_API int16_t DbfClose(DbfTable* table);
/* Closes every table in the registry, in opening order.  With auto pack on
 * (SetAutoPack), each table opened exclusively is packed first (DbfPackAndReindex,
 * memos not packed); a failed pack leaves it as it was and it is closed all the same. */
TABKIT_API void DbfCloseAll(void);
/* The first opened table whose alias (the last path component without its extension)
 * equals `alias` without regard to case; NULL for none, NULL or "". */
TABKIT_API DbfTable* DbfHandle(const char* alias);
/* Copies the path the table was opened under (".Dbf" included) with its NUL when
 * `bufferSize` is larger than its length; returns the length either way, 0 for a handle
 * that is not open. */
TABKIT_API int32_t DbfName(DbfTable* table, char* buffer, uint32_t bufferSize);
/* 0 for signature 0x03 or 0x83, 1 for 0x8B, 2 for 0xF5, -1 otherwise. */
TABKIT_API int16_t DbfGetDatabaseType(DbfTable* table);

/* ------------------------------------------------- records and movement */
/* Moves take the current index's order when one is current (IndexSetCurrent) and natural
 * order otherwise; a record beyond the known count makes the handle re-read the header
 * first.  Moves take no lock. */

/* Loads record n (1 to the count) and makes it current; in index order the index's
 * position follows.  SET DELETED does not apply.  Returns n, or -1 when n is out of
 * range or the read fails (record number and buffer unchanged). */
TABKIT_API int32_t DbfGo(DbfTable* table, int32_t record);
/* Moves `count` records (negative: backwards), then one at a time past records hidden
 * by SET DELETED.  TK_SKIP_BOTTOM: past the last record; in natural order the buffer is
 * blanked and holds no record while the record number stays on the last one, in index
 * order the last record in key order is loaded.  TK_SKIP_TOP: before the first; the
 * first record is loaded.  In natural order a count of 0 reads the current record
 * again.  -1 when a read fails; in index order also the statuses of IndexSkip. */
TABKIT_API SkipStatus DbfSkip(DbfTable* table, int32_t count);
/* Loads the first record (in index order: of the first key), passing over hidden
 * deleted ones.  0; also 0 for an empty table (nothing read) and when every record is
 * hidden (the buffer is then blank); -1 when a read fails, or an index status. */
TABKIT_API int16_t DbfTop(DbfTable* table);
/* Loads the last record (in index order: of the last key), passing over hidden deleted
 * ones.  0, or -1 for an empty table or a failed read, or an index status. */
TABKIT_API int16_t DbfBottom(DbfTable* table);
/* DbfGo(n), then copies the whole record (deletion flag first, record length bytes, no
 * NUL) into `buffer`.  0 or -1. */
TABKIT_API int16_t DbfReadRec(DbfTable* table, int32_t record, void* buffer);
/* Writes the record buffer as record n (1 to the count), or appends it as a new record
 * when n is 0, and makes that record current; the buffer is left as written.  Unless
 * SetAllowNulls is on, NUL bytes of the buffer become blanks first.  An appended record
 * gets the live flag and, in a table with memo fields, blank memo references; it is
 * added as DbfAllocRec adds one (header lock, bytes before the count, the new record
 * locked until its keys are in), so its fate on a failure is the same.
 * Every open index is kept in step, and the write happens wholly or not at all: first
 * every open index's write byte is taken (after any table lock), so that a writer holding
 * one past the wait (10 s) refuses the write before anything changes; a rewrite then
 * reads the stored record to learn its old keys (when it cannot be read nothing is
 * written), writes the record and replaces each index's old key by the new one.  When
 * a key change fails (a full disk, a failed write, a key that cannot be evaluated), the
 * keys already changed, the record's bytes and an append's count and end mark are put
 * back: the table and every index are as before the call, and the result is -1.  Only
 * when putting back fails too is the result TK_ERR_OUT_OF_STEP (-118): the table and an
 * index may then differ, and IndexReindex of every open index mends them.  A rewrite
 * whose old key an index lacks (the index was out of step already, e.g. the record was
 * rewritten while the index was not open) puts the new key in and succeeds, so the
 * record is found under what it holds; an entry under the key it once had stays until
 * IndexReindex.  An unchanged key is left alone (put back only when missing).
 * Returns 0; -1 for a record number out of range, a read or write failure, a read-only
 * table, a refused write byte or a failed key change (nothing written); -118 as above.
 * Takes no record lock.  Two processes that rewrite one record must each hold its
 * record lock (DbfLock(n), then DbfGo(n), change, DbfWriteRec(n), DbfUnlock(n)): the
 * old keys are read under the index write bytes, but a rewrite from a buffer read before
 * another process's rewrite would put back that process's change. */
TABKIT_API int16_t DbfWriteRec(DbfTable* table, int32_t record);
/* DbfWriteRec, then the table file is flushed to disk (fsync; index files are not).
 * 0; DbfWriteRec's failure (nothing written) or -118; -1 when only the flush failed (the
 * record is written but perhaps not yet on disk). */
TABKIT_API int16_t DbfFlushWrite(DbfTable* table, int32_t record);
/* Appends `count` blank records (deletion flag included) and the end mark.  Under the
 * header lock (not in modes 2 and 4; up to 10 tries of 2000 ms), the count is read
 * from the file, the new records' bytes are written and only then the new count, so no two
 * appenders take one record number and no reader reaches a record before its bytes.
 * With `insertKeys` non-zero, every open index gets each new record's key; while indexes
 * are open the new records are locked (in the default scheme) from before the count is
 * published until their keys are in, so an editor that locks first waits.  The record
 * number does not change; with `insertKeys` the buffer is left blank (DbfGo reloads
 * it).  With `insertKeys` and indexes open the records and their keys go in as
 * DbfWriteRec's do, wholly or not at all: every index's write byte is taken after the
 * header and record locks, the header lock is held until the keys are in, and a failed
 * key takes back the keys and the records.  Returns the first new record number, or -1:
 * a count below 1, the header lock or an index's write byte not had, a header on disk
 * that now describes another layout, a count beyond 2^31 - 1, a failed write or key,
 * after which the file ends at its last counted record with its end mark and every index
 * is as before; or -118 when that could not be put back (see DbfWriteRec).
 * Without `insertKeys` the new records have no index entries: with indexes open, use
 * DbfAppend or pass 1. */
TABKIT_API int32_t DbfAllocRec(DbfTable* table, int16_t insertKeys, int32_t count);
/* Appends one blank record with its keys and makes it current; its number, or -1 or
 * -118 as DbfAllocRec. */
TABKIT_API int32_t DbfAppend(DbfTable* table);
/* Appends `count` blank records with their keys; the current record is loaded again.
 * The first new record number, or -1 or -118 as DbfAllocRec. */
TABKIT_API int32_t DbfAppendMultiple(DbfTable* table, int32_t count);
/* Marks record n deleted ('*') or live (' ').  Record n is locked for the write in the
 * default scheme, unless the handle already holds its lock or the file lock, which are
 * used and stay held; a lock of another record stays held too.  Under that lock record n
 * is read (it becomes current: unsaved changes of the buffer are lost) and only its flag
 * byte is written.  An index whose key does not depend on the flag is not touched; one
 * whose key does (DELETED() in its expression) gets the record's new key, as one change
 * with the flag byte, as DbfWriteRec does (every index's write byte first; a failed key
 * change takes back the keys and the flag).  0, or -1 when n is out of range, the lock
 * or a write byte is refused, or a read, write or key change fails; -118 as DbfWriteRec. */
TABKIT_API int16_t DbfDelete(DbfTable* table, int32_t record);
TABKIT_API int16_t DbfRecall(DbfTable* table, int32_t record);
/* 1 when the current record is marked deleted; 0 when not, or when the buffer holds no
 * record. */
TABKIT_API int16_t DbfDeleted(DbfTable* table);
/* Marks every record deleted (`flag` non-zero) or live (0), writing only the flag
 * bytes, under the file lock (default scheme); no index is touched.  The caller's lock is
 * given back: a file lock it held is used and kept; a record lock is released for the
 * pass and taken again.  Then DbfTop.  0; also 0 without locking for an empty table or
 * NULL; -1 when the file lock is refused, a write fails or the record lock cannot be
 * taken again. */
TABKIT_API int16_t DbfMarkAll(DbfTable* table, int32_t flag);
/* Searches from the current record forward (DbfSkip(+1): index order and SET DELETED
 * apply) for a record whose field equals `value`: a text for C fields, compared over the
 * field width up to a NUL, so it must carry the field's trailing blanks; "CCYYMMDD" for
 * D; a double for N (exact equality); an int16_t for L (truth).  Returns the record
 * number of the first match, which is current; 0 when none (the cursor is then past the
 * end), for an M field, a bad field number, a NULL value or no current record. */
TABKIT_API int32_t DbfLocate(DbfTable* table, int16_t field, const void* value);
/* Fills the record buffer, deletion flag included, with blanks; writes nothing. */
TABKIT_API void DbfClearRecBuf(DbfTable* table);
/* The current record number. */
TABKIT_API int32_t DbfRecno(DbfTable* table);
/* The record count as this handle last read or wrote it (no re-read: see DbfRefresh). */
TABKIT_API int32_t DbfReccount(DbfTable* table);
/* Re-reads the header (count) and the current record.  0, or -1 when the header cannot
 * be read or now describes another layout, or the record cannot be read (an empty
 * table included). */
TABKIT_API int16_t DbfRefresh(DbfTable* table);

/* ---------------------------------------------------------------- fields */
/* Fields of the current record buffer, by 0-based number (Fld*) or by name (FldRef*).
 * A name is looked up by its first 10 characters in upper case, exactly (a trailing
 * blank matches nothing); one that names no field behaves as field number -1, so each
 * FldRef* function gives what its numbered twin gives for a bad field.  Readers give
 * NULL, -1, 0xFF or 0 for a bad field.  Writers change only the record buffer
 * (DbfWriteRec stores it; any move reloads it) and return 0 or a status: -5 no such
 * field or a type the writer does not handle, -4 no value (NULL, or a negative count),
 * -2 invalid date, -3 number too wide.  Copies need an output of the field width + 1
 * bytes; FldName needs 11. */

/* The number of the field called `name`, or -1 (also for "" or a name that begins with
 * a blank). */
TABKIT_API int16_t FldRef(DbfTable* table, const char* name);
/* `field` when it names a field, else -1. */
TABKIT_API int16_t FldNRef(DbfTable* table, int16_t field);
TABKIT_API int16_t FldCount(DbfTable* table);
/* Copies the name (up to 10 characters and a NUL); 0 or -1. */
TABKIT_API int16_t FldName(DbfTable* table, int16_t field, char* out);
TABKIT_API uint8_t FldType(DbfTable* table, int16_t field); /* 0xFF: no such field */
TABKIT_API int16_t FldWidth(DbfTable* table, int16_t field);
TABKIT_API int16_t FldDecimals(DbfTable* table, int16_t field);
/* The field's bytes inside the record buffer (not terminated), or NULL; the caller may
 * change them in place.  Valid until the table is closed.  FldPtr2 is the same. */
TABKIT_API char* FldPtr(DbfTable* table, int16_t field);
TABKIT_API char* FldPtr2(DbfTable* table, int16_t field);

/* The field's bytes and a NUL into `out`; FldCopy drops trailing blanks unless padding
 * is on (SetPadding), FldCopy2 never does, FldCopyAndPad does when `pad` is 0.  Return
 * `out`, or NULL. */
TABKIT_API char* FldCopy(DbfTable* table, int16_t field, char* out);
TABKIT_API char* FldCopy2(DbfTable* table, int16_t field, char* out);
TABKIT_API char* FldCopyAndPad(DbfTable* table, int16_t field, char* out, int16_t pad);
/* A D field formatted with the library date format (CvtDateToChar; `out` needs the
 * format's length + 1 bytes); a blank date gives " / / " with the default format.
 * Returns `out`, or NULL (also for a field that is not D). */
TABKIT_API char* FldCopyDate(DbfTable* table, int16_t field, char* out);
/* The field's text as a number (CvtAsciiToDouble), any type; 0 for a bad field. */
TABKIT_API double FldValue(DbfTable* table, int16_t field);
/* 1 when the field's first byte is T, t, Y, y or 1, any type; else 0. */
TABKIT_API int16_t FldTrue(DbfTable* table, int16_t field);

/* Writes a value by the field's type.  C and M: the text, cut to the width and filled
 * with blanks.  D: exactly 8 digits "CCYYMMDD" of a valid date, or 8 blanks (a blank
 * date); anything else gives -2 and leaves the field blank.  L: an int16_t, stored as
 * "Y" (non-zero) or "N".  N: a double as CvtDoubleToAscii writes it with the field's
 * width and decimals; -3 when it does not fit (the field then holds asterisks). */
TABKIT_API int16_t FldReplace(DbfTable* table, int16_t field, const void* value);
/* FldReplace taking `count` bytes of the text for C, M and D fields (NULs included). */
TABKIT_API int16_t FldReplaceCount(DbfTable* table, int16_t field, const void* value,
                                   int16_t count);
/* Writes number text (as FldReplace does for N) whatever the field's type. */
TABKIT_API int16_t FldReplaceNum(DbfTable* table, int16_t field, const double* value);
/* Writes "Y" (non-zero) or "N" into the field's first byte whatever its type. */
TABKIT_API int16_t FldReplaceLog(DbfTable* table, int16_t field, const int16_t* value);
/* Writes a date given in the library date format (CvtCharToDate) into a D field (-5 for
 * another type).  A text that gives no valid date, a blank one included, gives -2 and
 * leaves the field blank. */
TABKIT_API int16_t FldReplaceDate(DbfTable* table, int16_t field, const char* text);
/* Fills the field with blanks and copies min(count, width) bytes as they are, any
 * type. */
TABKIT_API int16_t FldReplaceDirect(DbfTable* table, int16_t field, const void* bytes,
                                    int16_t count);
/* Renames the field in memory and in the file; needs the table open exclusively (-51).
 * A name that is empty, begins with a blank or 0x0D, or is another field's gives -5; a failed
 * write -1, the old name kept.  Names are stored in upper case, cut to 10 characters. */
TABKIT_API int16_t FldChangeName(DbfTable* table, int16_t field, const char* name);

/* The by-name twins of the functions above. */
TABKIT_API char* FldRefCopy(DbfTable* table, const char* name, char* out);
TABKIT_API char* FldRefCopy2(DbfTable* table, const char* name, char* out);
TABKIT_API char* FldRefCopyAndPad(DbfTable* table, const char* name, char* out, int16_t pad);
TABKIT_API char* FldRefCopyDate(DbfTable* table, const char* name, char* out);
TABKIT_API char* FldRefPtr(DbfTable* table, const char* name);
TABKIT_API char* FldRefPtr2(DbfTable* table, const char* name);
TABKIT_API double FldRefValue(DbfTable* table, const char* name);
TABKIT_API int16_t FldRefTrue(DbfTable* table, const char* name);
TABKIT_API uint8_t FldRefType(DbfTable* table, const char* name);
TABKIT_API int16_t FldRefWidth(DbfTable* table, const char* name);
TABKIT_API int16_t FldRefReplace(DbfTable* table, const char* name, const void* value);
TABKIT_API int16_t FldRefReplaceCount(DbfTable* table, const char* name, const void* value,
                                      int16_t count);
TABKIT_API int16_t FldRefReplaceNum(DbfTable* table, const char* name, const double* value);
TABKIT_API int16_t FldRefReplaceLog(DbfTable* table, const char* name, const int16_t* value);
TABKIT_API int16_t FldRefReplaceDate(DbfTable* table, const char* name, const char* text);
TABKIT_API int16_t FldRefReplaceDirect(DbfTable* table, const char* name, const void* bytes,
                                       int16_t count);
TABKIT_API int16_t FldRefChangeName(DbfTable* table, const char* name, const char* newName);

/* ----------------------------------------------------------------- memos */
/* An M field holds the number of its memo's first block in the table's memo file, right-
 * aligned in 10 characters ("%10u"; blanks when the record has no memo).  The memo kind
 * follows the signature: 0x83 dBASE III (.DBT, 512-byte blocks, a text ends at its first
 * 0x1A), 0x8B dBASE IV (.DBT with a free list; block size from its header), 0xF5 FoxPro
 * (.FPT, big-endian; block size from its header).  The memo file is found beside the
 * table: a last extension ".dbf" of the path, in any case, becomes ".dbt" (".fpt"), any
 * other name gets that extension appended (notes.dbf has notes.dbt, acct.tab has
 * acct.tab.dbt, notes.dbf.bak has notes.dbf.bak.dbt); an existing file is found by that
 * name, or else as the one file of that name in any case (several in other cases find
 * none); a new one takes the case of the table's extension.  It is opened and shared as
 * the table is, and closed with it.  New files: dBASE III 512 header bytes and 0x1A;
 * dBASE IV block 0 (block size bytes, at most 512 header bytes and zeros) and 0x1A at
 * min(512, block size); FoxPro 512 header bytes and 0x1A.
 *
 * Lengths and sizes of these functions are 16-bit: a memo text is read or written through
 * them with at most 32767 bytes (longer foreign memos are measured as 32767 and read cut,
 * or refused by dBASE IV reads).  `record` is a record number; 0 stands for the current
 * one.  MemoExist, MemoLen, MemoRead and MemoReadFilter load that record as DbfGo does
 * (unsaved changes of the buffer are lost); MemoWrite and MemoDelete move only when it is
 * not the current record, and change nothing of the record but the memo field's bytes,
 * in the file and, while the buffer holds that record, in the buffer (other unsaved edits
 * stay there; indexes are not touched, since memo fields are in no key).  -1 when the
 * record cannot be reached (out of range, a failed read).  Memo kinds with no memo file
 * (signature 0x03) give -5.
 *
 * Writers.  A text replaces the memo in place when its blocks hold it (dBASE III: its
 * blocks, or any number when it is the last memo of the file; dBASE IV: its blocks less
 * the block header; FoxPro: block size * (old length / block size + 1) - 8 bytes);
 * otherwise it goes to new blocks (a free dBASE IV run that holds text + 16 bytes, else the
 * end of the file, never before the data already there), then the field is written and
 * only then the old blocks are freed (dBASE IV) or abandoned: any failure leaves the field
 * naming a whole memo.  A rewrite in place writes its block header and text in one call
 * (after the part that grows the file beyond its end, if any), so that it is the old
 * memo or the new one, never the new text with the old length.  A write that fails at
 * the end of the file (a full disk) cuts the file back to its old size.  New blocks go
 * behind whatever a stopped write left at the end (a tail inside a block; for dBASE IV a
 * memo, whole or cut short, at the end of the free list that no field names yet).  A
 * dBASE IV run leaves the free list before a memo is written into it (and is put back
 * when that write fails), so a process killed between the two leaves lost space, never
 * a list that links to a memo.  Every write and delete holds the memo lock, an
 * exclusive lock of the 4 bytes at offset 4 of the memo file, waited for up to 11 s (-51
 * when refused, in every open mode); other processes that share the memo file take it
 * too.  A table opened read-only gives -51.  The caller's record lock (DbfLock) is
 * neither needed nor taken. */

/* Attaches a zero-filled buffer of `size` bytes to memo field `field`; after every move of
 * the cursor the buffer is cleared and filled with that record's memo (at most size - 1,
 * and at most 32766, bytes and a NUL; a failed read leaves it empty).  Several buffers may
 * be attached to one field.  The buffer, or NULL when the field is not a memo field, size
 * is below 1 or memory runs out.  Closing the table frees every buffer. */
TABKIT_API char* MemoAllocBuffer(DbfTable* table, int16_t field, int32_t size);
/* Frees the first buffer attached to the field (none: nothing happens).  Always 0. */
TABKIT_API int16_t MemoFreeBuffer(DbfTable* table, int16_t field);
/* The first buffer attached to the field, or NULL. */
TABKIT_API char* MemoPointer(DbfTable* table, int16_t field);
/* The size of the first buffer attached to the field, or 0. */
TABKIT_API int32_t MemoBufferSize(DbfTable* table, int16_t field);
/* 1 when the field of the record names a memo (a block above 0), else 0; -5 no such field,
 * -6 not a memo field, -1 the record cannot be reached. */
TABKIT_API int16_t MemoExist(DbfTable* table, int16_t field, int32_t record);
/* The length of the record's memo text (0 for none; at most 32767 is reported), or the
 * statuses of MemoExist; -5 a damaged memo (dBASE IV block header other than {0xFFFF, 8,
 * at least 8}, or a text reaching beyond the end of the file) or no memo kind; -1 the memo
 * file cannot be read there. */
TABKIT_API int16_t MemoLen(DbfTable* table, int16_t field, int32_t record);
/* Reads the record's memo into `buffer` of `size` bytes: at most size - 1 text bytes, then
 * zeros to the end of the buffer (the text is always terminated).  dBASE III stops at the
 * first 0x1A, FoxPro cuts a longer text, dBASE IV refuses one longer than size - 1 with -6
 * and leaves the buffer as it was.  The number of text bytes (0 and an empty text for a
 * record without memo), or -2 not a memo field, -4 NULL buffer, -6 size below 1, -1 the
 * record cannot be reached, -3 the block lies beyond the memo file, -4 a read failed, -5 a
 * damaged memo or no memo kind. */
TABKIT_API int16_t MemoRead(DbfTable* table, int16_t field, int32_t record, char* buffer,
                            int16_t size);
/* MemoRead, then every byte equal to the memo filter (SetMemoFilter; default 0x8D, the
 * soft line break) among the text becomes its replacement (0x0D); a record without memo
 * zero-fills the whole buffer.  A failed read returns its status and filters nothing. */
TABKIT_API int16_t MemoReadFilter(DbfTable* table, int16_t field, int32_t record, char* buffer,
                                  int16_t size);
/* Stores `length` bytes of `text` as the record's memo (see Writers above); NULL or a
 * length of 0 deletes the memo (MemoDelete).  The number of bytes written, or -4 a
 * negative length, -2 not a memo field, -5 no memo kind, -1 the record cannot be reached,
 * -51 the memo lock refused or a read-only table; -3 the stored field names a block beyond
 * the memo data (dBASE III); -5 the stored field names a damaged dBASE IV memo, or the free
 * list is unsound, or the dBASE IV block size is below 24; memo file I/O failures: -7
 * (dBASE III, FoxPro), -1 (dBASE IV); -1 the record's field could not be written (the old
 * memo stays). */
TABKIT_API int16_t MemoWrite(DbfTable* table, int16_t field, int32_t record, const char* text,
                             int16_t length);
/* Blanks the record's memo field in the file (and in the buffer while it holds the
 * record), then gives dBASE IV blocks back to the free list; dBASE III and FoxPro blocks
 * are abandoned.  Only a block that holds a used dBASE IV memo is freed.  0, or -2 not a
 * memo field, -5 no memo kind, -1 the record cannot be reached or its field not written,
 * -51 as MemoWrite; after the field was blanked: -5 the block held no used memo or the free
 * list is unsound (nothing freed), -1 an I/O failure. */
TABKIT_API int16_t MemoDelete(DbfTable* table, int16_t field, int32_t record);
/* The block size of the table's memo file; 512 for dBASE III and tables without memos. */
TABKIT_API int16_t MemoBlockSize(DbfTable* table);
/* The block size of new dBASE IV and FoxPro memo files when DbfCreateFile is given none
 * within 24 to 16384; default 512.  SetDefaultBlockSize takes a size from 24 to 16384
 * (others change nothing) and returns the previous default. */
TABKIT_API int16_t SetDefaultBlockSize(int16_t size);
TABKIT_API int16_t GetDefaultBlockSize(void);

/* ----------------------------------------------------------------- locks */
/* One record or whole-file lock per handle; record 0 names the whole file.  The byte
 * ranges of each scheme are in the table of the overview.  Every request is tried for
 * up to 2000 ms; the calling thread waits, other threads go on. */

/* Locks record n (1 to the count, re-read when n is beyond it) or the whole file (0) in
 * the default scheme (DbfLock) or the named one.  A record lock the handle held is
 * released first (the same record again: 0 at once); while the handle holds the file
 * lock in the same scheme, every request gives 0 and the file lock stays; in another
 * scheme it is released first.  0; -3 n out of range; -2 the held lock could not be
 * released; -1 refused (the handle then holds no lock, an earlier record lock included). */
TABKIT_API int16_t DbfLock(DbfTable* table, int32_t record);
TABKIT_API int16_t DbfClipperLock(DbfTable* table, int32_t record);
TABKIT_API int16_t DbfDB4Lock(DbfTable* table, int32_t record);
TABKIT_API int16_t DbfDB3Lock(DbfTable* table, int32_t record);
/* Releases the handle's lock exactly as it was taken: a record lock whatever record n
 * names, the file lock only for n 0 (any other n gives -2 and the file lock stays).
 * 0, also when nothing is held; -1 when the release failed (the lock stays recorded). */
TABKIT_API int16_t DbfUnlock(DbfTable* table, int32_t record);
/* The lock held: -1 none, 0 the whole file, n record n. */
TABKIT_API int32_t DbfQueryLock(DbfTable* table);

/* ------------------------------------------------------ table operations */
/* Whole-table operations: appending from and copying to other tables and text files,
 * creating tables from other tables' structures, packing, zapping and sorting.
 *
 * The other side of DbfAppendFrom and DbfCopyTo (`type`): 0 a table file by name (".Dbf"
 * appended to a name whose last component has no '.'), 1 an SDF text file, 2 a delimited
 * text file, 3 an open table by its handle (`other` is then a DbfTable pointer); any other
 * type gives -60 before anything is opened.  Records are visited as DbfTop and DbfSkip(1)
 * reach them (the current index's order, SET DELETED applied), and only those that
 * existed when the operation began.  Table copies and appends leave out records marked
 * deleted whatever SET DELETED says; text copies write them unless SET DELETED hides
 * them.  Records are appended as DbfWriteRec(table, 0) appends them, each with its keys
 * in every open index of the destination; while the destination has no open index they
 * are appended 64 KiB at a time, each run under one header lock.  Fields are matched by
 * name without regard to case (where a table has a name twice, as writers that cut
 * longer names to ten characters leave it, the k-th field of the name takes the k-th of
 * the other side): a field of the same type, width and decimals is copied as it is
 * stored, N or F to N or F of another width, decimals or type by value (asterisks when
 * too wide), C to C padded with
 * blanks or cut, M to M by copying the memo text into the destination's memo file; any
 * other pair leaves the destination field blank.  The first failed read or write ends
 * the operation with -1; what was written stays.  A copy or append onto the other side's
 * own table or memo file, and a text file that is the table's own table, memo or open
 * index file, is refused with -54 before anything is written.
 *
 * SDF text: one line per record, the stored bytes of every non-memo field at full width
 * without separators, then CR LF.  Delimited text: for every non-memo field the
 * delimiter, the stored bytes at full width with each occurrence of the delimiter
 * doubled, the delimiter; fields joined by ","; then CR LF.  The delimiter is `delimiter`
 * (DbfCopyTo takes its first 4 characters); NULL means '"'; "" writes the bare bytes and
 * reads fields split at ",".  Reading takes lines ending in CR LF or LF alone and stops at
 * a line that begins with 0x1A; an empty line gives a blank record; memo fields stay
 * blank.  SDF fills the non-memo fields positionally; what a line holds beyond them is
 * ignored.  Delimited text: a value that opens with the delimiter runs to the next single
 * delimiter (a doubled one stands for itself), any other to the next ","; numbers are
 * read by value and stored right-aligned, other values left-aligned and cut to the
 * field's width; fields a line does not reach stay blank. */

/* Appends the records of `other` (see above) to `table`.  The number appended, or -1, -54
 * the other table or file cannot be opened (or a NULL handle for type 3, or the same
 * files), -60, -50.  A table opened by name is opened read-only and closed again. */
TABKIT_API int32_t DbfAppendFrom(DbfTable* table, const void* other, int32_t type,
                                 const char* delimiter);
/* Copies the records of `table` to `other` (see above).  A table without records gives 0
 * at once, before `type` is looked at; nothing is created.  Type 0: an existing file of
 * the name (exactly, or else the one file of that name in any case) is opened shared and
 * appended to; otherwise a table of `table`'s structure is created (DbfCreateFromHandle),
 * whose fields are the table's own, so that every record comes over with its field bytes
 * as they are.  Text files are created or replaced.  The number copied, or -1, -54 (the
 * destination cannot be opened or created, or is a file of the table's own: a new table
 * whose memo file would be the table's is refused before it is created), -60, -50. */
TABKIT_API int32_t DbfCopyTo(DbfTable* table, const void* other, int32_t type,
                             const char* delimiter);
/* Creates a structure-extended table `name`, dBASE III, with the fields FIELD_NAME C 10,
 * FIELD_TYPE C 1, FIELD_LEN N 3, FIELD_DEC N 3, each record of which describes one field
 * of another table; it is opened in the default open mode.  The handle, or NULL. */
TABKIT_API DbfTable* DbfCreateExtended(const char* name);
/* Creates the dBASE III table `name` whose fields the records of the structure-extended
 * table `extended` describe, in the order DbfTop and DbfSkip reach them: the name up to
 * its first blank, the type letter as stored, width and decimals cut toward zero.  The
 * new table is opened in the default open mode; `extended` is left on its last record.
 * NULL when a field of the four is missing, a record cannot be reached (SET DELETED), a
 * name begins with a blank, a width or decimals lies outside -32768 to 32767, or the
 * definitions are refused by DbfCreateFile. */
TABKIT_API DbfTable* DbfCreateFromExtended(const char* name, DbfTable* extended);
/* Creates the empty table `name` with the structure of `table` as it is stored: its field
 * descriptors' names (in their case, a name twice included), types, widths and decimals
 * and its record length, none of DbfCreateFile's rules for new definitions applied (so
 * N wider than 20, C 255, F fields and lower-case names stay as they are).  Its kind is
 * the table's (dBASE IV for signature 0x8B and FoxPro for 0xF5, each with the memo block
 * size of its memo file; dBASE III otherwise), with a new memo file when there are M
 * fields; it is opened in the default open mode.  The handle, or NULL (nothing is left
 * behind). */
TABKIT_API DbfTable* DbfCreateFromHandle(DbfTable* table, const char* name);
/* DbfCreateFromHandle from the table file `source`, opened read-only; both tables are
 * closed again.  0, the open's status, or -59 when the new table was not created. */
TABKIT_API int16_t DbfCreateFromFile(const char* source, const char* name);
/* Removes the records marked deleted from a table opened exclusively.  The live records
 * (with their memo texts into a new memo file when `packMemos` is non-zero; otherwise the
 * memo file stays as it is) are written to a temporary table "$$<n>.DBF" beside the
 * table, flushed to disk and given the table's permissions.  An intent file is written
 * beside the table (see "What survives"), then the new memo file and the new table take
 * their names, each rename atomic but the two of them and the reindex not one step: the
 * intent lets the next open finish a pack killed between them.  The table is then
 * reopened exclusively into *table (the old handle is invalid), its indexes stay open in
 * their slots with the same current slot and are rebuilt.  0; -61 not opened
 * exclusively; -59 the temporary table cannot be made; -1 a
 * record or memo cannot be read or written, the file lock is refused, the intent cannot
 * be written or a rename fails; -50.  On these failures the table and its memo file are
 * as they were and *table stays valid.  When the reopen fails its status is given and
 * *table is NULL (the packed files stand, and the next open rebuilds the indexes beside
 * the table); -114 when an index could not be rebuilt, -1 when the packed files could
 * not be forced to disk (the table is open packed in *table; in the second case the
 * intent stays and the next open rebuilds the indexes again).  Temporaries of killed
 * operations that no process holds are removed first. */
TABKIT_API int16_t DbfPackAndReindex(DbfTable** table, int16_t packMemos);
/* Opens the table file `name` exclusively, packs it when it has records, and closes it.
 * 0, the open's status, or the statuses of DbfPackAndReindex. */
TABKIT_API int16_t DbfPack(const char* name, int16_t packMemos);
/* Removes every record of a table opened exclusively: the file is cut to its header with
 * a count of 0, the memo file is emptied to a new one's state, and every open index is
 * rebuilt empty.  The handle then stands as on an open empty table: record number 1, a
 * blank buffer that holds no record.  A table with a memo file or open indexes beside it
 * has an intent file written first, so that the next open zaps again after a kill (see
 * "What survives").  0; -1 NULL, the intent cannot be written, or a failed cut, write,
 * memo reset or sync; -61 not opened exclusively; -114 an index could not be rebuilt. */
TABKIT_API int16_t DbfZap(DbfTable* table);
/* Writes the records of a table opened exclusively, from the current record as stored
 * to the last in physical order (none when the buffer holds no record), to the new table
 * `name` of the same structure, sorted by up to 10 key fields (`fields`, 0-based; more
 * than 10, or more than the table has, are cut).  Only the value 1 in `descending` (or a
 * NULL array) makes a key descending.  Character and date keys sort by their bytes (a
 * blank date first), numeric keys by value (blank first); records of equal keys keep
 * their physical order.  Deleted records come along, marked, unless SET DELETED hides
 * them; memo texts are copied into the new memo file.  The new table has the table's
 * structure as DbfCreateFromHandle makes it, and each record's bytes.  It is written
 * under a temporary name "$$<n>.DBF" (with its memo file) beside `name`, flushed to disk
 * and only then renamed over `name` (memo file first): a sort that fails leaves no table
 * `name`, or an existing one as it was, and removes its temporaries; a process killed
 * before the renames leaves only the temporaries (held while the sort runs, so that no
 * other process removes them; the next sort or exclusive open there removes them once
 * the sort is gone).  Before the renames an intent file "<name>.intent" is written, so
 * that a sort killed between them is finished by the next open of `name` (see "What
 * survives").  An existing `name` that another handle
 * has open refuses the sort, as the create would.  Work files lie beside `name` and are
 * removed.  The index slots are not touched; the table's cursor does not move.  0 (also
 * for a table without records, when nothing is created); -61 not opened exclusively; -5
 * a key field number out of range or of type M or L; -59 the new table cannot be made,
 * `name` is a file of the table's own, the renames failed, or the sort or a memo copy
 * failed; -1 a read or write failed; -50. */
TABKIT_API int32_t DbfSort(DbfTable* table, const char* name, const int16_t* fields,
                           int16_t keyCount, const int16_t* descending);

/* ------------------------------------------------------ indexes and seeks */
/* A table carries up to 16 index slots (0 to 15); the current slot orders its record
 * movement, -1 meaning natural order.  Open and create take the lowest closed slot, else
 * the next one, and return it; it becomes current, stands on its first key and loads
 * that record (an index without keys leaves the buffer as it was).  A name whose last
 * path component has no '.' gets ".Ndx" (.NDX) or ".Ntx" (.NTX) appended; an existing
 * file whose name differs only in the case of that component is found.  The kind is
 * TK_INDEX_NDX, TK_INDEX_NTX or TK_INDEX_BY_NAME (.NTX when the extension is NTX in any
 * case, else .NDX); any other kind gives -116.  Keys are of type C, N or D.
 *   .NDX: C keys of 1 to 244 characters; N and D keys stored as 8-byte doubles (a date
 *   as CvtDateToIndex gives it).  Seek keys: a NUL-terminated text for a C index (a
 *   shorter one seeks a prefix, a longer one is cut to the key length), a double for
 *   an N or D index.
 *   .NTX: every key is stored as text and compared byte by byte: C keys of 1 to 255
 *   characters; D keys as "CCYYMMDD"; N keys as the ordered number text other programs
 *   use (digits with leading zeros, a negative number's digits complemented so that it
 *   sorts below the positives, values too large for the key stored as the largest
 *   that fits), as wide as the numeric field the key consists of (else 8) with the
 *   field's decimals.  Seek keys are always a NUL-terminated text: characters or
 *   "CCYYMMDD" (a shorter one seeks a prefix), or for an N index the number as text
 *   ("-5", "  100000.00"; blanks around it allowed), sought in its stored form; text
 *   that is no number gives -4.  Keys of equal text keep the order they were added in.
 * A seek returns a SeekStatus or a negative status, and loads the record it reaches.  Slot
 * statuses: -113 the table never had an index open, -115 no such slot (closed, out of
 * range, or no index current).  A NULL table gives -1 (IndexCloseAll: 0). */

/* Opens an existing index file with the table's share mode and compiles its key for
 * this table.  The slot, or -50 no memory or 16 slots open; -116 (see above, or a key
 * type other than C, N, D); -117 the file cannot be opened or read, its header is not
 * an index header, or its keys are not of the expression's type; -119 the key does not
 * compile (the slot stays closed).  Opening never writes to the index file. */
TABKIT_API int16_t IndexOpen(DbfTable* table, const char* name, IndexKind kind);
/* Creates an index on `expression` holding every record of the table, replacing an
 * index file of the same name.  The keys are read under the table's file lock (default
 * scheme) and built into a scratch file beside the target, which is renamed over the
 * target only on success: a refused or failed create leaves an existing file exactly
 * as it was.  Any record or file lock the caller held is given back as it was.  The
 * slot, or -119 the expression does not compile or is too long; -116; -117 all 16 slots
 * in use, or the new file cannot be opened; -51 the file lock is held by another handle;
 * -114 the index file cannot be created (also when another handle has it open) or the
 * build failed; -50.  Works on a read-only table too (the index is then opened
 * read-only). */
TABKIT_API int16_t IndexCreate(DbfTable* table, const char* name, const char* expression,
                               IndexKind kind);
/* Closes slot s; the slot stays reserved for reuse.  When it was current, the lowest
 * open slot becomes current (or -1), positioned on the current record.  0, or -1 for a
 * slot outside the slots in use, -115 for a closed one. */
TABKIT_API int16_t IndexClose(DbfTable* table, int16_t slot);
/* Closes every slot and frees them; afterwards no index is current.  Always 0. */
TABKIT_API int16_t IndexCloseAll(DbfTable* table);
/* Makes slot s current and puts it on the table's current record (DbfGo); s < 0 selects
 * natural order.  0, or -1 when the table has no slots or s is not below their count,
 * -115 for a closed slot. */
TABKIT_API int16_t IndexSetCurrent(DbfTable* table, int16_t slot);
/* The current slot (-1: natural order), or -113. */
TABKIT_API int16_t IndexGetCurrent(DbfTable* table);
/* The slot's kind (TK_INDEX_NDX or TK_INDEX_NTX), or -113, -115. */
TABKIT_API int16_t IndexType(DbfTable* table, int16_t slot);
/* The slot's key length in bytes (8 for N and D keys); 0 for a closed slot, -115 for a
 * slot that was never used. */
TABKIT_API int16_t IndexKeyLen(DbfTable* table, int16_t slot);
/* Copies the key expression with its NUL when it is shorter than `size`, else stores
 * "" (for a size above 0).  The expression's length, or -113, -115. */
TABKIT_API int16_t IndexKeyExpression(DbfTable* table, int16_t slot, char* buffer, int16_t size);
/* Evaluates the slot's key for the record buffer into `buffer`, not terminated, in
 * evaluated form: characters for C, "CCYYMMDD" for D, a double for N.  Copied only when
 * it fits `size` bytes (else the buffer is zero-filled).  The key's length (0 when it
 * cannot be evaluated), or -113, -115. */
TABKIT_API int16_t IndexKey(DbfTable* table, int16_t slot, void* buffer, int16_t size);
/* Rebuilds slot s in place from every record, under the table's file lock (default
 * scheme) and the index's write byte; any record or file lock the caller held is given
 * back as it was.  The current record is read again from the file (unsaved changes of
 * the buffer are lost); the index is not repositioned.  0, or -1 for a slot outside the
 * slots in use, -115 a closed slot, -51 a read-only table or a lock refused, -114 the
 * build failed, -50. */
TABKIT_API int16_t IndexReindex(DbfTable* table, int16_t slot);
/* Put the current index on its first or last key and load that record.  0, -1 when the
 * index has no key or a read fails, -115. */
TABKIT_API int16_t IndexTop(DbfTable* table);
TABKIT_API int16_t IndexBottom(DbfTable* table);
/* Moves `count` keys on the current index and loads the record.  TK_SKIP_TOP or
 * TK_SKIP_BOTTOM when it stopped at the first or last key (that record loaded); a count
 * of 0 moves nothing.  -1 a read failed or the key it stood on is gone, TK_ERR_NO_LEAF
 * (-110) the index has no key, -115. */
TABKIT_API SkipStatus IndexSkip(DbfTable* table, int32_t count);
/* Seeks `key` on the current index; with padding on (SetPadding) a character key is
 * cut or blank-filled to the key length first.  With SET DELETED on, a deleted record
 * found is passed over to the next live one, which must still match.  A SeekStatus, or
 * -4 NULL key (or, for a numeric .NTX index, a key that is no number), -115, -1 a read
 * failed, -50. */
TABKIT_API SeekStatus DbfSeek(DbfTable* table, const void* key);
/* DbfSeek on slot s, which is current only for the call; the index current afterwards
 * is put on the record found, so its next move starts there. */
TABKIT_API SeekStatus DbfNSeek(DbfTable* table, const void* key, int16_t slot);
/* DbfSeek without padding: a character key is sought as given. */
TABKIT_API SeekStatus DbfSeekNoPad(DbfTable* table, const void* key);

#ifdef __cplusplus
}
#endif

#endif /* TABKIT_H */
