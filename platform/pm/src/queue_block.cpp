// Queue block layout (n records placed):
//
//   offset                     | size                       | content
//   ---------------------------+----------------------------+------------------------------
//   0                          | n * sizeof(PRQINFO3)       | the records, in the scheduler's order
//   n * sizeof(PRQINFO3)       | the texts' lengths + 4 * n | each record's name, description,
//                              |                            | location and driver, NUL-terminated,
//                              |                            | record by record; the records point
//                              here
//
// The block so holds everything its records point to, and one free() releases it all.
#include "queue_block.h"

#include <cstring>
#include <string>

namespace kobel::pm {
namespace {

constexpr std::size_t kTextsPerRecord = 4;

std::size_t textBytes(const PrinterQueue& queue)
{
    return queue.name.size() + queue.description.size() + queue.location.size() +
           queue.driver.size() + kTextsPerRecord;
}

std::size_t recordBytes(const PrinterQueue& queue)
{
    return sizeof(PRQINFO3) + textBytes(queue);
}

char* placeText(char*& cursor, const std::string& text)
{
    char* start = cursor;
    std::memcpy(cursor, text.c_str(), text.size() + 1);
    cursor += text.size() + 1;
    return start;
}

}  // namespace

std::size_t queueBlockSize(const std::vector<PrinterQueue>& queues)
{
    std::size_t size = 0;
    for (const auto& queue : queues) size += recordBytes(queue);
    return size;
}

std::size_t packQueueBlock(const std::vector<PrinterQueue>& queues, void* block, std::size_t size)
{
    std::size_t count = 0;
    std::size_t used = 0;
    while (count < queues.size() && used + recordBytes(queues[count]) <= size)
        used += recordBytes(queues[count++]);
    if (count == 0) return 0;

    auto* records = static_cast<PRQINFO3*>(block);
    char* texts = static_cast<char*>(block) + count * sizeof(PRQINFO3);
    for (std::size_t i = 0; i < count; ++i) {
        const PrinterQueue& queue = queues[i];
        PRQINFO3 record{};
        record.pszName = placeText(texts, queue.name);
        record.pszDescription = placeText(texts, queue.description);
        record.pszLocation = placeText(texts, queue.location);
        record.pszDriver = placeText(texts, queue.driver);
        record.fDefault = queue.isDefault ? 1 : 0;
        record.fsState = queue.state;
        std::memcpy(&records[i], &record, sizeof record);
    }
    return count;
}

}  // namespace kobel::pm
