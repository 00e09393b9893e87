// The balance dialog: what OK stores, what a close without OK leaves, where it stands.
#include "balance_dialog.h"

#include <gtest/gtest.h>

#include "support.h"

namespace {

using namespace cbtest;

// Runs one complete dialog session and returns the value it stored. The typing is queued before
// showModally(), since the dialog has already closed when that call returns. The text is handed
// back only if the caller passes a place for it.
double valueAfterOk(const std::string& typed, IString* text = nullptr)
{
    ScriptedUser user;
    IModalDriverScope scope(user);
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 800, 600),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    DlgBalance dialog(&owner);
    user.windows.push_back(typeAndPress(511, typed));
    dialog.showModally();
    if (text) *text = dialog.text();
    return dialog.value();
}

TEST(BalanceDialog, OkStoresTheNumberTyped)
{
    // The longest numeric beginning counts and the rest is ignored: "1,234.56" stops at the comma
    // and gives 1, " 12abc" skips the blank and gives 12, and text with no number at the start
    // gives 0.
    struct Case {
        const char* typed;
        double value;
    } cases[] = {{"1234.56", 1234.56}, {"-25", -25.0},    {"1e3", 1000.0}, {"", 0.0},
                 {"abc", 0.0},         {"1,234.56", 1.0}, {" 12abc", 12.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(valueAfterOk(c.typed), c.value) << c.typed;
}

TEST(BalanceDialog, CloseWithoutOkKeepsTheTextButNoValue)
{
    ScriptedUser user;
    IModalDriverScope scope(user);
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 800, 600),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    DlgBalance dialog(&owner);
    // Types into the entry but presses no button, so the OK path never runs.
    user.windows.push_back([](IFrameWindow& window) {
        dynamic_cast<IEntryField*>(IWindow::windowWithId(511, &window))->setText("77.5");
    });  // left open: closed as by the system menu
    dialog.showModally();
    // The value keeps its initial 0 although the entry holds 77.5, and the text can still be read
    // after the close.
    EXPECT_DOUBLE_EQ(dialog.value(), 0.0);
    EXPECT_EQ(dialog.text(), IString("77.5"));
}

TEST(BalanceDialog, LayoutAndPlacement)
{
    // The expected corner is half of what the owner's size leaves over: (800 - 300) / 2 = 250 and
    // (600 - 150) / 2 = 225. A smaller owner gives a negative corner, (200 - 300) / 2 = -50, and
    // an odd remainder is cut, so 301 gives 0.
    struct Case {
        long ownerWidth, ownerHeight, x, y;
    } cases[] = {{800, 600, 250, 225}, {200, 100, -50, -25}, {301, 151, 0, 0}};
    for (const Case& c : cases) {
        // The owner stands at 40, 40 and that offset appears in no expected value: only its size
        // counts.
        IFrameWindow owner(4096, nullptr, nullptr,
                           IRectangle(40, 40, 40 + c.ownerWidth, 40 + c.ownerHeight),
                           IFrameWindow::defaultStyle(), "Kobel/2");
        DlgBalance dialog(&owner);
        EXPECT_EQ(dialog.rect(), IRectangle(c.x, c.y, c.x + 300, c.y + 150)) << c.ownerWidth;
        EXPECT_EQ(dialog.titleText(), IString("Enter Balance"));
        EXPECT_EQ(dialog.id(), 4106u);
        EXPECT_FALSE(dialog.style().has(IFrameWindow::sizingBorder));
        EXPECT_FALSE(dialog.style().has(IFrameWindow::minimizeButton));
        EXPECT_TRUE(dialog.style().has(IFrameWindow::dialogBackground));
        auto* ok = dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &dialog));
        auto* entry = dynamic_cast<IEntryField*>(IWindow::windowWithId(511, &dialog));
        auto* caption = dynamic_cast<IStaticText*>(IWindow::windowWithId(510, &dialog));
        // An assertion rather than an expectation, because the lines below dereference all three
        // pointers.
        ASSERT_TRUE(ok && entry && caption);
        EXPECT_EQ(ok->text(), IString("~OK"));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->rect(), IRectangle(100, 10, 200, 35));
        EXPECT_EQ(entry->rect(), IRectangle(10, 60, 290, 80));
        EXPECT_EQ(entry->alignment(), IEntryField::right);
        EXPECT_EQ(caption->rect(), IRectangle(10, 90, 290, 110));
        EXPECT_EQ(caption->text(), IString("Enter Balance"));
        EXPECT_EQ(caption->alignment(), IStaticText::centerCenter);
        EXPECT_EQ(caption->backgroundColor(), dialog.backgroundColor());
    }
}

}  // namespace
