/*
 * tabkit.h - the C interface of tabkit32, the table engine.
 *
 * tabkit32 reads and writes dBASE III, dBASE IV, FoxPro and Clipper tables (.DBF),
 * their memo files (.DBT, .FPT) and indexes (.NDX, .NTX) through handles and field
 * references.  Every function is a plain C function; statuses are signed 16-bit
 * codes (0 = success, negative = failure, see TK_* below).
 *
 * Integer widths are fixed: i16 = int16_t, i32 = int32_t.  `long` is never used,
 * since it is 64 bits wide on this platform.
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

/* A field definition as passed to the create functions: exactly 17 bytes. */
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
#define TK_OPEN_SHARED 1      /* shared read/write (the library default) */
#define TK_OPEN_EXCLUSIVE 2   /* exclusive read/write */
#define TK_OPEN_READONLY 3    /* read-only, shared */
#define TK_OPEN_NOHDRLOCK 4   /* shared read/write without the header lock */

/* The kind of a table. */
typedef int16_t DatabaseType;
#define TK_DB_DBASE3 0
#define TK_DB_DBASE4 1
#define TK_DB_FOXPRO 2

/* The byte-range scheme of record and file locks. */
typedef int16_t LockType;
#define TK_LOCK_CLIPPER 0
#define TK_LOCK_DBASE4 1
#define TK_LOCK_DBASE3 2

/* The result of moving by records. */
typedef int16_t SkipStatus;
#define TK_SKIP_MOVED 0
#define TK_SKIP_TOP 1
#define TK_SKIP_BOTTOM 3
#define TK_SKIP_FAILED (-1)

/* The result of the seeks; negative values are status codes. */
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
#define TK_ERR_NO_INDEX (-113)      /* no index open */
#define TK_ERR_INDEX_WRITE (-114)   /* creating or writing an index or work file failed */
#define TK_ERR_NO_SLOT (-115)       /* no such index slot */
#define TK_ERR_INDEX_KIND (-116)    /* unsupported index kind or key type */
#define TK_ERR_INDEX_OPEN (-117)    /* opening the index file failed */
#define TK_ERR_EXPRESSION (-119)    /* key expression does not compile */
#define TK_ERR_OS (-999)            /* any other operating-system failure */

/* ------------------------------------------------- settings and version */
/* Library-wide; they hold for every table of the process. */

TABKIT_API uint8_t SetPadding(uint8_t flag);
TABKIT_API uint8_t GetPadding(void);
TABKIT_API int16_t SetDbfDateFormat(const char *format);
TABKIT_API char *GetDbfDateFormat(char *buffer);
TABKIT_API int16_t SetDefaultLockType(int16_t type);
TABKIT_API int16_t GetDefaultLockType(void);
TABKIT_API int32_t SetCentury(int32_t base);
TABKIT_API int32_t GetCentury(void);
TABKIT_API int16_t SetMemoFilter(char filter, char replacement);
TABKIT_API int16_t GetMemoFilter(char *filter, char *replacement);
TABKIT_API int16_t DbfSetDeleted(int16_t flag);
TABKIT_API uint8_t SetAllowNulls(uint8_t flag);
TABKIT_API uint8_t GetAllowNulls(void);
TABKIT_API uint8_t SetAutoPack(uint8_t flag);
TABKIT_API uint8_t GetAutoPack(void);
TABKIT_API int32_t SetDbfOpenMode(int32_t mode);
TABKIT_API int32_t GetDbfOpenMode(void);
TABKIT_API int16_t tabKITVersion(uint8_t *major, uint8_t *minor, uint16_t *build);
TABKIT_API int16_t tabKITVersionAndRev(uint8_t *major, uint8_t *minor, uint8_t *revision,
                                       uint16_t *build);

/* ----------------------------------------------------------- conversions */

TABKIT_API double CvtAsciiToDouble(const char *text, int16_t length);
TABKIT_API int16_t CvtDoubleToAscii(double value, int16_t width, int16_t decimals, char *out);
TABKIT_API int16_t CvtDateToIndex(const char *date, double *julian);
TABKIT_API char *CvtDateToChar(const char *date, const char *picture, char *out);
TABKIT_API char *CvtCharToDate(const char *text, const char *picture, char *out);
TABKIT_API int32_t CvtCharReplace(char *buffer, uint32_t length, char from, char to);
TABKIT_API char *DbfPadString(char *string, int16_t length);
TABKIT_API char *DbfSoundex(const char *text, char *out);

/* ------------------------------------------------ tables (open, create) */
/* Open and create return the handle, or NULL with the reason in *status.  A name whose
 * last path component has no '.' gets ".Dbf" appended. */

TABKIT_API DbfTable *DbfCreateFile(const char *name, int16_t fieldCount, FldDef *fields,
                                   int16_t *status, int16_t databaseType,
                                   int16_t memoBlockSize);
TABKIT_API DbfTable *DbfCreate(const char *name, int16_t fieldCount, FldDef *fields,
                               int16_t *status);
TABKIT_API DbfTable *DbfOpen(const char *name, int16_t openMode, int16_t *status);
TABKIT_API DbfTable *DbfUse(const char *name);
TABKIT_API int16_t DbfClose(DbfTable *table);
TABKIT_API void DbfCloseAll(void);
TABKIT_API DbfTable *DbfHandle(const char *alias);
TABKIT_API int32_t DbfName(DbfTable *table, char *buffer, uint32_t bufferSize);
TABKIT_API int16_t DbfGetDatabaseType(DbfTable *table);

/* ------------------------------------------------- records and movement */
/* Record numbers are 1-based.  A record written with DbfWriteRec(0) is appended. */

TABKIT_API int32_t DbfGo(DbfTable *table, int32_t record);
TABKIT_API SkipStatus DbfSkip(DbfTable *table, int32_t count);
TABKIT_API int16_t DbfTop(DbfTable *table);
TABKIT_API int16_t DbfBottom(DbfTable *table);
TABKIT_API int16_t DbfReadRec(DbfTable *table, int32_t record, void *buffer);
TABKIT_API int16_t DbfWriteRec(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfFlushWrite(DbfTable *table, int32_t record);
TABKIT_API int32_t DbfAllocRec(DbfTable *table, int16_t insertKeys, int32_t count);
TABKIT_API int32_t DbfAppend(DbfTable *table);
TABKIT_API int32_t DbfAppendMultiple(DbfTable *table, int32_t count);
TABKIT_API int16_t DbfDelete(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfRecall(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfDeleted(DbfTable *table);
TABKIT_API int16_t DbfMarkAll(DbfTable *table, int32_t flag);
TABKIT_API int32_t DbfLocate(DbfTable *table, int16_t field, const void *value);
TABKIT_API void DbfClearRecBuf(DbfTable *table);
TABKIT_API int32_t DbfRecno(DbfTable *table);
TABKIT_API int32_t DbfReccount(DbfTable *table);
TABKIT_API int16_t DbfRefresh(DbfTable *table);

/* ---------------------------------------------------------------- fields */
/* Fields of the current record buffer, by 0-based number (Fld*) or by name (FldRef*).
 * A name is looked up by its first 10 characters in upper case; one that names no field
 * behaves as field number -1.  Writers change only the record buffer (DbfWriteRec
 * writes it) and return 0 or a status: -5 no such field or a type the writer does not
 * handle, -4 no value (or a negative count), -2 invalid date, -3 number too wide.
 * Copies need an output of the field width + 1 bytes; FldName needs 11. */

TABKIT_API int16_t FldRef(DbfTable *table, const char *name);
TABKIT_API int16_t FldNRef(DbfTable *table, int16_t field);
TABKIT_API int16_t FldCount(DbfTable *table);
TABKIT_API int16_t FldName(DbfTable *table, int16_t field, char *out);
TABKIT_API uint8_t FldType(DbfTable *table, int16_t field); /* 0xFF: no such field */
TABKIT_API int16_t FldWidth(DbfTable *table, int16_t field);
TABKIT_API int16_t FldDecimals(DbfTable *table, int16_t field);
TABKIT_API char *FldPtr(DbfTable *table, int16_t field);
TABKIT_API char *FldPtr2(DbfTable *table, int16_t field);

TABKIT_API char *FldCopy(DbfTable *table, int16_t field, char *out);
TABKIT_API char *FldCopy2(DbfTable *table, int16_t field, char *out);
TABKIT_API char *FldCopyAndPad(DbfTable *table, int16_t field, char *out, int16_t pad);
TABKIT_API char *FldCopyDate(DbfTable *table, int16_t field, char *out);
TABKIT_API double FldValue(DbfTable *table, int16_t field);
TABKIT_API int16_t FldTrue(DbfTable *table, int16_t field);

/* The value is a text for C, M and D fields ("CCYYMMDD"), an int16_t for L, a double
 * for N. */
TABKIT_API int16_t FldReplace(DbfTable *table, int16_t field, const void *value);
TABKIT_API int16_t FldReplaceCount(DbfTable *table, int16_t field, const void *value,
                                   int16_t count);
TABKIT_API int16_t FldReplaceNum(DbfTable *table, int16_t field, const double *value);
TABKIT_API int16_t FldReplaceLog(DbfTable *table, int16_t field, const int16_t *value);
TABKIT_API int16_t FldReplaceDate(DbfTable *table, int16_t field, const char *text);
TABKIT_API int16_t FldReplaceDirect(DbfTable *table, int16_t field, const void *bytes,
                                    int16_t count);
/* Renames the field in memory and in the file; needs the table open exclusively (-51).
 * A name that is empty, begins with a blank or is another field's gives -5; a failed
 * write -1, the old name kept.  Names are stored in upper case, cut to 10 characters. */
TABKIT_API int16_t FldChangeName(DbfTable *table, int16_t field, const char *name);

TABKIT_API char *FldRefCopy(DbfTable *table, const char *name, char *out);
TABKIT_API char *FldRefCopy2(DbfTable *table, const char *name, char *out);
TABKIT_API char *FldRefCopyAndPad(DbfTable *table, const char *name, char *out, int16_t pad);
TABKIT_API char *FldRefCopyDate(DbfTable *table, const char *name, char *out);
TABKIT_API char *FldRefPtr(DbfTable *table, const char *name);
TABKIT_API char *FldRefPtr2(DbfTable *table, const char *name);
TABKIT_API double FldRefValue(DbfTable *table, const char *name);
TABKIT_API int16_t FldRefTrue(DbfTable *table, const char *name);
TABKIT_API uint8_t FldRefType(DbfTable *table, const char *name);
TABKIT_API int16_t FldRefWidth(DbfTable *table, const char *name);
TABKIT_API int16_t FldRefReplace(DbfTable *table, const char *name, const void *value);
TABKIT_API int16_t FldRefReplaceCount(DbfTable *table, const char *name, const void *value,
                                      int16_t count);
TABKIT_API int16_t FldRefReplaceNum(DbfTable *table, const char *name, const double *value);
TABKIT_API int16_t FldRefReplaceLog(DbfTable *table, const char *name, const int16_t *value);
TABKIT_API int16_t FldRefReplaceDate(DbfTable *table, const char *name, const char *text);
TABKIT_API int16_t FldRefReplaceDirect(DbfTable *table, const char *name, const void *bytes,
                                       int16_t count);
TABKIT_API int16_t FldRefChangeName(DbfTable *table, const char *name, const char *newName);

/* ----------------------------------------------------------------- locks */
/* One record or whole-file lock per handle; record 0 names the whole file. */

TABKIT_API int16_t DbfLock(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfClipperLock(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfDB4Lock(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfDB3Lock(DbfTable *table, int32_t record);
TABKIT_API int16_t DbfUnlock(DbfTable *table, int32_t record);
TABKIT_API int32_t DbfQueryLock(DbfTable *table);

/* ------------------------------------------------------ indexes and seeks */
/* A table carries up to 16 index slots (0 to 15); the current slot orders its record
 * movement, -1 meaning natural order.  Open and create return the new slot, which
 * becomes current on its first key, or a status: -50 no memory or all slots in use
 * (open), -51 refused (read-only table, lock held elsewhere), -113 no index ever
 * opened, -114 creating or building the index failed, -115 no such slot, -116 a kind
 * other than TK_INDEX_NDX, TK_INDEX_NTX, TK_INDEX_BY_NAME, or an unsupported key type,
 * -117 the index file cannot be opened, -119 the key expression does not compile.
 * A name whose last path component has no '.' gets ".Ndx" appended.  Seek keys are a
 * NUL-terminated text for a character index and a double for a numeric or date index
 * (a date as CvtDateToIndex gives it); a seek returns a SeekStatus. */

TABKIT_API int16_t IndexOpen(DbfTable *table, const char *name, IndexKind kind);
TABKIT_API int16_t IndexCreate(DbfTable *table, const char *name, const char *expression,
                               IndexKind kind);
TABKIT_API int16_t IndexClose(DbfTable *table, int16_t slot);
TABKIT_API int16_t IndexCloseAll(DbfTable *table);
TABKIT_API int16_t IndexSetCurrent(DbfTable *table, int16_t slot);
TABKIT_API int16_t IndexGetCurrent(DbfTable *table);
TABKIT_API int16_t IndexType(DbfTable *table, int16_t slot);
TABKIT_API int16_t IndexKeyLen(DbfTable *table, int16_t slot);
TABKIT_API int16_t IndexKeyExpression(DbfTable *table, int16_t slot, char *buffer, int16_t size);
TABKIT_API int16_t IndexKey(DbfTable *table, int16_t slot, void *buffer, int16_t size);
TABKIT_API int16_t IndexReindex(DbfTable *table, int16_t slot);
TABKIT_API int16_t IndexTop(DbfTable *table);
TABKIT_API int16_t IndexBottom(DbfTable *table);
TABKIT_API SkipStatus IndexSkip(DbfTable *table, int32_t count);
TABKIT_API SeekStatus DbfSeek(DbfTable *table, const void *key);
TABKIT_API SeekStatus DbfNSeek(DbfTable *table, const void *key, int16_t slot);
TABKIT_API SeekStatus DbfSeekNoPad(DbfTable *table, const void *key);

#ifdef __cplusplus
}
#endif

#endif /* TABKIT_H */
