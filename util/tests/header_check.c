/* The public header is C: a C program includes it alone and calls every function. */
#include <stdlib.h>

#include "rnqent.h"

int rnqent_header_check(void);

int rnqent_header_check(void)
{
    char buffer[RNQ_TEXT_BUFFER_SIZE];
    ULONG total = 0, returned = 0;
    PRQINFO3* queues = GetPrinterQueues(&total, &returned, (HWND)0);
    free(queues);
    return (int)PositionDlg((HWND)0) + (int)beginWaitCursor() + (int)endWaitCursor() +
           ChkEnv("/apps/prog") + (int)dllVer() + (prodInfo("X", 1.0f, "2003", "d", buffer) != 0) +
           (techSupport(buffer) != 0) + (trimspaces(buffer) != 0);
}
