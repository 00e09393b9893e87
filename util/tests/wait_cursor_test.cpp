/*
 * Checks that the wait pointer is a plain switch and not a counter, and that RnqWaitCursor
 * switches it back when its scope ends.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "rnqent.h"
#include "ui/pointer.h"

namespace {

TEST(WaitCursor, OneEndAfterTwoBeginsRestoresTheArrow)
{
    EXPECT_TRUE(beginWaitCursor());
    EXPECT_TRUE(beginWaitCursor());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_WAIT);
    EXPECT_TRUE(endWaitCursor());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
    // An end without a begin succeeds and leaves the arrow.
    EXPECT_TRUE(endWaitCursor());
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

TEST(WaitCursor, ScopeEndsItOnAFailurePath)
{
    try {
        RnqWaitCursor wait;
        EXPECT_EQ(IPointer::systemPointer(), SPTR_WAIT);
        // Unwinding destroys the guard before the handler is entered, so the arrow is already back
        // there.
        throw std::runtime_error("the operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

}  // namespace
