// GetPrinterQueues: the local queues in one block that the caller frees.
#include <cstdlib>
#include <memory>
#include <string>

#include "c_boundary.h"
#include "pm/spooler.h"
#include "pm/win.h"
#include "rnqent.h"

namespace {

void reportNoPrinter(HWND owner, ULONG rc)
{
    std::string text = "Unable to get a printer.\nrc=" + std::to_string(rc);
    WinMessageBox(HWND_DESKTOP, owner, text.c_str(), "Error", 0, MB_OK | MB_ERROR);
}

PRQINFO3* listQueues(ULONG* total, ULONG* returned, HWND owner)
{
    ULONG localTotal = 0, localReturned = 0, needed = 0;
    if (!total) total = &localTotal;
    if (!returned) returned = &localReturned;

    ULONG rc =
        SplEnumQueue(nullptr, SPL_QUEUE_INFO_LEVEL, nullptr, 0, returned, total, &needed, nullptr);
    if (*total == 0) reportNoPrinter(owner, rc);

    // malloc, so that the caller's free() releases it; never 0 bytes, since malloc(0) may
    // give null, which would read as a failed allocation.
    std::unique_ptr<void, decltype(&std::free)> block(std::malloc(needed > 0 ? needed : 1),
                                                      &std::free);
    if (!block) return nullptr;
    SplEnumQueue(nullptr, SPL_QUEUE_INFO_LEVEL, block.get(), needed, returned, total, &needed,
                 nullptr);
    return static_cast<PRQINFO3*>(block.release());
}

}  // namespace

PRQINFO3* GetPrinterQueues(ULONG* total, ULONG* returned, HWND owner)
{
    return rnqent::withoutExceptions<PRQINFO3*>(nullptr,
                                                [&] { return listQueues(total, returned, owner); });
}
