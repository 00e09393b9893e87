#pragma once
// The OS/2 profile functions over the profile store: a profile file holds applications,
// each holding keys with values of bytes.  A value comes back exactly as it was written
// (NUL bytes and any 8-bit bytes included).  Every write is on disk, replaced atomically,
// when the call returns; closing only releases the handle.

#include "pm/os2def.h"

// An open profile; null (NULLHANDLE) when an open failed.
typedef struct PrfProfile* HINI;

// Opens the profile file at `fileName`; where no file exists an empty profile file is
// made.  A file that is not a profile (another program's, a damaged one) opens as a
// profile without keys and is left as it is unless a write replaces it.  Null when the
// file can neither be read nor made.  The anchor block is not looked at.
HINI PrfOpenProfile(HAB hab, PCSZ fileName);

// Copies the string value of `key` in `app` into `buffer` (NUL-terminated, up to the first
// NUL of the value); a missing key (or a null handle) copies `defaultValue` (null counts as
// "").  Returns the bytes placed, terminator included.  A text that does not fit in
// `bufferMax` bytes is not cut: the buffer gets an empty string and the result is 0.
ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer,
                            ULONG bufferMax);

// Copies the value of `key` in `app` into `buffer`, whose size `*bufferLength` gives; on
// return `*bufferLength` holds the value's size.  FALSE leaves the buffer untouched (so a
// default placed there stays): a missing key (size 0), a null handle, or a value larger
// than the buffer (its size is reported so the caller can retry).
BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG bufferLength);

// Creates or replaces the string value of `key` (stored without its terminator).  A null
// `text` deletes the key; a null `key` with a null `text` deletes the whole application.
BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text);

// Creates or replaces the value of `key` with `length` bytes of `data`.  Null `data`
// deletes the key; a null `key` with null `data` deletes the whole application.
BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG length);

// Releases the handle; every write is already in the file.
BOOL PrfCloseProfile(HINI hini);
