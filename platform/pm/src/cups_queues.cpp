#include "cups_queues.h"

#include <cups/cups.h>

#include <cstdlib>

namespace kobel::pm {
namespace {

std::string option(const cups_dest_t& dest, const char* name)
{
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value ? value : "";
}

unsigned short stateOf(const cups_dest_t& dest)
{
    int state = std::atoi(option(dest, "printer-state").c_str());
    return state >= 3 && state <= 5 ? static_cast<unsigned short>(state) : 3;
}

// A printer the client found on the network is no queue of this scheduler (yet): CUPS
// would make a temporary one only when a job is sent to it.
bool isDiscoveredOnly(const cups_dest_t& dest)
{
    unsigned long type = std::strtoul(option(dest, "printer-type").c_str(), nullptr, 10);
    return (type & CUPS_PRINTER_DISCOVERED) != 0;
}

// An empty list is an answer only when the scheduler said so; "not found" is how it
// says that it has no printers.
bool schedulerAnswered()
{
    ipp_status_t status = cupsLastError();
    return status <= IPP_STATUS_OK_EVENTS_COMPLETE || status == IPP_STATUS_ERROR_NOT_FOUND;
}

}  // namespace

QueueListing listCupsQueues()
{
    cups_dest_t* dests = nullptr;
    int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QueueListing listing;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& dest = dests[i];
        if (dest.instance) continue;  // an instance is a set of options, not another queue
        if (isDiscoveredOnly(dest)) continue;
        listing.queues.push_back(PrinterQueue{
            dest.name, option(dest, "printer-info"), option(dest, "printer-location"),
            option(dest, "printer-make-and-model"), dest.is_default != 0, stateOf(dest)});
    }
    if (count == 0) listing.reachable = schedulerAnswered();
    cupsFreeDests(count, dests);
    return listing;
}

}  // namespace kobel::pm
