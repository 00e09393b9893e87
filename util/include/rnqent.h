/*
 * rnqent.h - the C interface of librnqent, the utility library of Kobel/2: the wait
 * pointer, centring a dialog over its owner, making sure TMP is set, the printer queues,
 * the product-information and technical-support texts, the library's version and
 * trimming trailing blanks.  The library keeps no state between calls.
 *
 * Windows are named by their handle values (HWND) of the desktop layer.
 */
#ifndef RNQENT_H
#define RNQENT_H

#include <stdint.h>

#if defined(RNQENT_BUILDING)
#define RNQENT_API __attribute__((visibility("default")))
#else
#define RNQENT_API
#endif

/* The desktop's scalar types (BOOL, ULONG, HWND) and PRQINFO3, one printer queue of the
 * block that GetPrinterQueues returns, shared with the desktop layer. */
#include "kobel/common.h"

/* The size of the text buffers that prodInfo and techSupport fill: they never write more
 * than this many bytes, terminator included, and cut a longer text to fit. */
#define RNQ_TEXT_BUFFER_SIZE 255

#ifdef __cplusplus
extern "C" {
#endif

/* Centres the dialog over its owner (over the screen when it has none), keeping it 5
 * pixels inside the screen's left, right and bottom edges and below its top edge, and
 * brings it to the top.  Always 1. */
RNQENT_API BOOL PositionDlg(HWND dialog);

/* Fills `buffer` (RNQ_TEXT_BUFFER_SIZE bytes) with the technical-support text: the maker,
 * the street line, the town line, an empty line and the support e-mail address, separated
 * by line feeds.  Returns `buffer`. */
RNQENT_API char* techSupport(char* buffer);

/* Sets the desktop's pointer back to the arrow, whatever number of beginWaitCursor calls
 * came before (there is no nesting).  Returns whether the pointer was set. */
RNQENT_API BOOL endWaitCursor(void);

/* Makes sure TMP is set: when it is present (empty counts), changes nothing and returns
 * non-zero; otherwise sets it for the whole process to the directory of `programPath`
 * (the text before its last '/'; "/" for a program in the root directory; the current
 * directory when the path has no directory part) and returns 0, or -1 when it cannot. */
RNQENT_API int ChkEnv(const char* programPath);

/* The library's version: 2.0. */
RNQENT_API float dllVer(void);

/* Sets the desktop's pointer to the wait pointer.  Returns whether the pointer was set. */
RNQENT_API BOOL beginWaitCursor(void);

/* Lists the local printer queues.  `*total` receives the number of queues, `*returned`
 * the number of records in the block.  With no queue at all, a message box owned by
 * `owner` says so first.  Returns a block of `*returned` PRQINFO3 records, which the
 * caller owns and gives back with the C library's free(); null when it could not be
 * allocated or the desktop layer failed. */
RNQENT_API PRQINFO3* GetPrinterQueues(ULONG* total, ULONG* returned, HWND owner);

/* Fills `buffer` (RNQ_TEXT_BUFFER_SIZE bytes) with the product-information text: the
 * product and its version, the library's version, the release date, the copyright year,
 * the maker and the maker's web address, one per line; versions with two decimals.
 * Returns `buffer`. */
RNQENT_API char* prodInfo(const char* productName, float version, const char* copyrightYear,
                          const char* releaseDate, char* buffer);

/* Removes trailing blanks (0x20 only) in place.  Returns a pointer to the last character
 * kept, or `text` itself when nothing is kept. */
RNQENT_API char* trimspaces(char* text);

#ifdef __cplusplus
}

/* Turns the wait pointer on for a scope and off again however the scope is left, so that
 * no failure path leaves it on. */
class RnqWaitCursor {
public:
    RnqWaitCursor() { beginWaitCursor(); }
    RnqWaitCursor(const RnqWaitCursor&) = delete;
    RnqWaitCursor& operator=(const RnqWaitCursor&) = delete;
    ~RnqWaitCursor() { endWaitCursor(); }
};
#endif

#endif /* RNQENT_H */
