// The destinations the CUPS scheduler knows, as plain values.
#pragma once

#include <string>
#include <vector>

namespace kobel::pm {

struct PrinterQueue {
    std::string name;
    std::string description;  // printer-info
    std::string location;     // printer-location
    std::string driver;       // printer-make-and-model
    bool isDefault = false;
    unsigned short state = 3;  // printer-state: 3 idle, 4 processing, 5 stopped
};

struct QueueListing {
    bool reachable = true;  // false when the scheduler could not be asked
    std::vector<PrinterQueue> queues;
};

// Asks the scheduler named by the CUPS configuration (CUPS_SERVER, client.conf) for its
// own queues; printers merely seen on the network are left out.
QueueListing listCupsQueues();

}  // namespace kobel::pm
