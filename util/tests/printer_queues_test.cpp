/*
 * Runs GetPrinterQueues against a CUPS client that finds no scheduler, and against a private
 * scheduler with no printers or with two. The fixture supplies an owner window and a driver that
 * answers message boxes, and the tests read the recorded boxes back to see what the user would
 * have been told. Each test points the client at its own scheduler or dead socket before the call,
 * so the printers of the host do not matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "private_cupsd.h"
#include "rnqent.h"
#include "ui/exception.h"
#include "ui/frame_window.h"
#include "ui/modal_driver.h"

namespace {

using kobel::pm::testing::makeTempDir;
using kobel::pm::testing::pointCupsClientAt;
using kobel::pm::testing::PrivateCupsd;

// The block comes from a C interface and goes back with free(), so the default deleter of
// unique_ptr would be wrong.
struct FreeBlock {
    void operator()(PRQINFO3* block) const { std::free(block); }
};
using QueueBlock = std::unique_ptr<PRQINFO3, FreeBlock>;

// Answers every box with its default button, so nothing waits for a person.
class QueueTest : public ::testing::Test {
protected:
    // The record of boxes is shared by the whole process; without clearing it, boxes of an earlier
    // test would be counted here.
    void SetUp() override { IModalSeam::clearMessageBoxes(); }
    IModalDriver driver;
    // Declared after the driver, so it is destroyed first and never outlives the driver it refers
    // to.
    IModalDriverScope scope{driver};
    IFrameWindow owner{
        10,     nullptr, nullptr, IRectangle(100, 100, 500, 400), IFrameWindow::defaultStyle(),
        "Owner"};
    HWND ownerHandle() const { return static_cast<HWND>(owner.handle().asUnsigned()); }
};

TEST_F(QueueTest, NoSchedulerShowsTheBoxOnceAndStillGivesABlock)
{
    // The directory is newly made and holds no such socket, so the client cannot connect.
    std::string dir = makeTempDir("kobel-nocups");
    pointCupsClientAt(dir + "/no-such.sock", dir);
    // Nonzero starting values prove that the call itself writes the zeros.
    ULONG total = 99, returned = 99;
    QueueBlock block(GetPrinterQueues(&total, &returned, ownerHandle()));
    // Even with no queues the caller gets a block to free; null is kept for a failure, as the
    // throwing driver below shows.
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(returned, 0u);
    const auto& boxes = IModalSeam::messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to get a printer.\nrc=2161");
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR);
    EXPECT_EQ(boxes[0].owner.asUnsigned(), owner.handle().asUnsigned());
    std::filesystem::remove_all(dir);
}

TEST_F(QueueTest, NullCountersAreNotWrittenThrough)
{
    std::string dir = makeTempDir("kobel-nocups");
    pointCupsClientAt(dir + "/no-such.sock", dir);
    QueueBlock block(GetPrinterQueues(nullptr, nullptr, ownerHandle()));
    EXPECT_NE(block, nullptr);
    std::filesystem::remove_all(dir);
}

// The caller is C: a failure of the window layer must come back as null, not as an exception.
class ThrowingDriver : public IModalDriver {
public:
    IMessageBox::Response answerMessageBox(const IMessageBoxRecord&) override
    {
        throw IInvalidRequest("no desktop");
    }
};

TEST_F(QueueTest, AFailingWindowLayerGivesNullAndNoException)
{
    std::string dir = makeTempDir("kobel-nocups");
    pointCupsClientAt(dir + "/no-such.sock", dir);
    ThrowingDriver throwing;
    // This inner scope puts the throwing driver in place of the fixture's one. With no scheduler
    // the call has to show its box, and that is where the exception starts.
    IModalDriverScope failing(throwing);
    ULONG total = 9, returned = 9;
    EXPECT_EQ(GetPrinterQueues(&total, &returned, ownerHandle()), nullptr);
    std::filesystem::remove_all(dir);
}

// Members are constructed before SetUp runs, so the scheduler has already started or recorded its
// failure when SetUp looks. A skip there keeps the test body from running.
class QueueTestOnPrivateScheduler : public QueueTest {
protected:
    void SetUp() override
    {
        QueueTest::SetUp();
        if (!cupsd.failure().empty()) GTEST_SKIP() << cupsd.failure();
    }
    PrivateCupsd cupsd;
};

TEST_F(QueueTestOnPrivateScheduler, SchedulerWithoutPrintersShowsRcZero)
{
    ULONG total = 99, returned = 99;
    QueueBlock block(GetPrinterQueues(&total, &returned, ownerHandle()));
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(returned, 0u);
    ASSERT_EQ(IModalSeam::messageBoxes().size(), 1u);
    // The scheduler answered but has no printers, so rc is 0 here, unlike the 2161 of the
    // unreachable one.
    EXPECT_EQ(IModalSeam::messageBoxes()[0].text, "Unable to get a printer.\nrc=0");
}

TEST_F(QueueTestOnPrivateScheduler, RealQueuesComeBackInOneBlock)
{
    ASSERT_TRUE(cupsd.addPrinter("kobel_one", "First printer", "Office"));
    ASSERT_TRUE(cupsd.addPrinter("kobel_two", "Second printer", "Hall"));
    ASSERT_TRUE(cupsd.setDefault("kobel_two"));
    ULONG total = 0, returned = 0;
    QueueBlock block(GetPrinterQueues(&total, &returned, ownerHandle()));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(total, 2u);
    ASSERT_EQ(returned, 2u);
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
    // A set leaves the order of the queues open. As two entries were returned, a duplicate name
    // would still leave the set one short.
    std::set<std::string> names;
    for (ULONG i = 0; i < returned; ++i) {
        const PRQINFO3& queue = block.get()[i];
        names.insert(queue.pszName);
        // Exactly the queue made default above carries the flag.
        EXPECT_EQ(queue.fDefault, std::string(queue.pszName) == "kobel_two" ? 1 : 0);
        EXPECT_EQ(queue.fsState, 3);
    }
    EXPECT_EQ(names, (std::set<std::string>{"kobel_one", "kobel_two"}));
}

}  // namespace
