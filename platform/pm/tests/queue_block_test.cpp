/*
 * Checks how a list of printer queues is packed into one caller-supplied block, where PRQINFO3
 * records point at texts held in the same block. queueBlockSize gives the bytes the whole list
 * needs; packQueueBlock fills what fits and returns the number of records placed. Both tests start
 * from the same two queues and differ in the size they pass.
 */
#include "queue_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kobel::pm {
namespace {

std::vector<PrinterQueue> twoQueues()
{
    return {{"laser", "Laser in the hall", "Hall", "Generic PCL", true, PRQ_STATE_IDLE},
            {"ink", "", "", "", false, PRQ_STATE_STOPPED}};
}

TEST(QueueBlock, PacksRecordsAndTheirTextsIntoOneBlock)
{
    auto queues = twoQueues();
    std::size_t size = queueBlockSize(queues);
    // The five non-empty texts hold 40 characters and the eight text fields add a terminator each,
    // so 48 bytes come on top of the two records. An empty field still costs one byte.
    EXPECT_EQ(size, 2 * sizeof(PRQINFO3) +
                        std::string("laserLaser in the hallHallGeneric PCLink").size() + 8);
    void* block = std::malloc(size);
    ASSERT_EQ(packQueueBlock(queues, block, size), 2u);
    auto* records = static_cast<PRQINFO3*>(block);
    EXPECT_STREQ(records[0].pszName, "laser");
    EXPECT_STREQ(records[0].pszDescription, "Laser in the hall");
    EXPECT_STREQ(records[0].pszLocation, "Hall");
    EXPECT_STREQ(records[0].pszDriver, "Generic PCL");
    EXPECT_EQ(records[0].fDefault, 1);
    EXPECT_EQ(records[0].fsState, PRQ_STATE_IDLE);
    EXPECT_STREQ(records[1].pszName, "ink");
    EXPECT_STREQ(records[1].pszDriver, "");
    EXPECT_EQ(records[1].fDefault, 0);
    EXPECT_EQ(records[1].fsState, PRQ_STATE_STOPPED);
    // Every text lies inside the block, so one free releases the list.
    const char* begin = static_cast<const char*>(block);
    for (int i = 0; i < 2; ++i)
        for (const char* text : {records[i].pszName, records[i].pszDescription,
                                 records[i].pszLocation, records[i].pszDriver})
            EXPECT_TRUE(text >= begin && text < begin + size);
    std::free(block);
}

TEST(QueueBlock, PlacesOnlyWholeRecords)
{
    auto queues = twoQueues();
    std::size_t full = queueBlockSize(queues);
    std::size_t first = queueBlockSize({queues[0]});
    void* block = std::malloc(full);
    // A record counts only if its texts fit too: one byte short of the full size drops the second
    // queue, and one byte short of the first queue's size leaves none.
    EXPECT_EQ(packQueueBlock(queues, block, full - 1), 1u);
    EXPECT_EQ(packQueueBlock(queues, block, first), 1u);
    EXPECT_EQ(packQueueBlock(queues, block, first - 1), 0u);
    EXPECT_EQ(packQueueBlock({}, block, full), 0u);
    std::free(block);
}

}  // namespace
}  // namespace kobel::pm
