// The transaction dialog: its controls, mode lines, presets, the way it reads its
// entries, its tab order and how OK and Cancel close it.
#include "transaction_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <clocale>

#include "support.h"

namespace {

using namespace cbtest;
using namespace checkbook;

// The dialog's children in the order they were made (handles grow with each window).
std::vector<IWindow*> childrenOf(const IFrameWindow& dialog)
{
    std::vector<IWindow*> children;
    // Handles are probed one by one, from the dialog's own plus 1 up to plus 63. Unused handles
    // and windows with another parent are skipped, so a dialog whose children reach past that
    // range would need a larger bound.
    for (unsigned long h = dialog.handle().asUnsigned() + 1; h < dialog.handle().asUnsigned() + 64;
         ++h)
        if (IWindow* w = IWindow::windowWithHandle(IWindowHandle(h)); w && w->parent() == &dialog)
            children.push_back(w);
    return children;
}

// Keeps the order of childrenOf, so callers can compare the result by position with a table of
// expected controls.
template <class Control>
std::vector<Control*> childrenOfKind(const IFrameWindow& dialog)
{
    std::vector<Control*> found;
    for (IWindow* w : childrenOf(dialog))
        if (auto* c = dynamic_cast<Control*>(w)) found.push_back(c);
    return found;
}

IEntryField& entry(IFrameWindow& dialog, unsigned long id)
{
    // The cast yields null both when no window has the id and when the window is not an entry
    // field. Throwing then fails the one test with the id in its message instead of dereferencing
    // null.
    auto* found = dynamic_cast<IEntryField*>(IWindow::windowWithId(id, &dialog));
    if (found == nullptr) throw std::runtime_error("no entry " + std::to_string(id));
    return *found;
}

IStaticText& modeLine(IFrameWindow& dialog)
{
    return *dynamic_cast<IStaticText*>(IWindow::windowWithId(kModeLineId, &dialog));
}

class Dialog : public ::testing::Test {
protected:
    // Built anew for each test. Its rectangle is given by two corners, so (40, 40, 840, 640) makes
    // a frame 800 wide and 600 high.
    IFrameWindow owner{
        4096,     nullptr, nullptr, IRectangle(40, 40, 840, 640), IFrameWindow::defaultStyle(),
        "Kobel/2"};
};

TEST_F(Dialog, FrameAndPlacement)
{
    // The dialog is 450 by 250 and centred on its owner: (800 - 450) / 2 = 175 and (600 - 250) / 2
    // = 175. A smaller owner gives negative offsets, and the division drops the fraction toward
    // zero: (101 - 250) / 2 = -74, and a surplus of 1 gives 0.
    struct Case {
        long ownerWidth, ownerHeight, x, y;
    } cases[] = {{800, 600, 175, 175}, {300, 101, -75, -74}, {451, 251, 0, 0}};
    for (const Case& c : cases) {
        // Hides the fixture's owner, since the size varies per case. The corner at (70, 70) does
        // not appear in the expected dialog position, which is therefore relative to the owner.
        IFrameWindow owner(4096, nullptr, nullptr,
                           IRectangle(70, 70, 70 + c.ownerWidth, 70 + c.ownerHeight),
                           IFrameWindow::defaultStyle(), "Kobel/2");
        DlgTransaction dialog(&owner);
        EXPECT_EQ(dialog.rect(), IRectangle(c.x, c.y, c.x + 450, c.y + 250)) << c.ownerWidth;
        EXPECT_EQ(dialog.id(), kTransactionDialogId);
        EXPECT_EQ(dialog.titleText(), IString("Add Transaction"));
        EXPECT_EQ(dialog.owner(), &owner);
        EXPECT_FALSE(dialog.style().has(IFrameWindow::sizingBorder));
        EXPECT_FALSE(dialog.style().has(IFrameWindow::minimizeButton));
        EXPECT_FALSE(dialog.style().has(IFrameWindow::maximizeButton));
        EXPECT_TRUE(dialog.style().has(IFrameWindow::dialogBackground));
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(Dialog, ButtonsAndLabels)
{
    DlgTransaction dialog(&owner);
    // Compared by position: OK has to be made before Cancel.
    auto buttons = childrenOfKind<IPushButton>(dialog);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->id(), 1u);
    EXPECT_EQ(buttons[0]->rect(), IRectangle(160, 10, 210, 40));
    EXPECT_EQ(buttons[0]->text(), IString("~OK"));
    EXPECT_TRUE(buttons[0]->isDefault());
    EXPECT_EQ(buttons[1]->id(), 2u);
    EXPECT_EQ(buttons[1]->rect(), IRectangle(230, 10, 290, 40));
    EXPECT_EQ(buttons[1]->text(), IString("~Cancel"));
    EXPECT_FALSE(buttons[1]->isDefault());
    for (IPushButton* button : buttons) EXPECT_TRUE(button->style().has(IControl::tabStop));

    // Labels reuse ids 1 and 2, which the OK and Cancel buttons also have, so an id alone does not
    // identify a control here. The test picks the labels by class and relies on their creation
    // order, in which the mode line (507) comes second.
    struct Label {
        unsigned long id;
        const char* text;
        IRectangle rect;
        IStaticText::Alignment alignment;
    } want[] = {{1, "Number", IRectangle(330, 200, 380, 220), IStaticText::centerRight},
                {507, "(type)", IRectangle(10, 200, 440, 220), IStaticText::centerLeft},
                {2, "Payee", IRectangle(10, 170, 350, 190), IStaticText::centerLeft},
                {3, "Date", IRectangle(300, 170, 340, 190), IStaticText::centerRight},
                {4, "Amount", IRectangle(330, 140, 380, 160), IStaticText::centerRight},
                {5, "Memo", IRectangle(10, 110, 350, 130), IStaticText::centerLeft}};
    auto labels = childrenOfKind<IStaticText>(dialog);
    // Stops the test on a wrong count, because the loop below indexes the expected table with the
    // position of each label found.
    ASSERT_EQ(labels.size(), std::size(want));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->id(), want[i].id) << want[i].text;
        EXPECT_EQ(labels[i]->text(), IString(want[i].text));
        EXPECT_EQ(labels[i]->rect(), want[i].rect) << want[i].text;
        EXPECT_EQ(labels[i]->alignment(), want[i].alignment) << want[i].text;
        EXPECT_EQ(labels[i]->backgroundColor(), dialog.backgroundColor()) << want[i].text;
    }
}

TEST_F(Dialog, EntriesLimitsAndPresets)
{
    // Rows stand in creation order. The limit is a count of characters: 10 for the date is just
    // enough for a preset such as 03/16/2024.
    struct Entry {
        unsigned long id;
        IRectangle rect;
        IEntryField::Alignment alignment;
        unsigned long limit;
    } want[] = {{502, IRectangle(390, 200, 440, 220), IEntryField::right, 5},
                {503, IRectangle(350, 170, 440, 190), IEntryField::left, 10},
                {504, IRectangle(10, 140, 330, 160), IEntryField::left, 240},
                {505, IRectangle(390, 140, 440, 160), IEntryField::right, 9},
                {506, IRectangle(10, 80, 330, 100), IEntryField::left, 80}};
    DlgTransaction dialog(&owner);
    auto entries = childrenOfKind<IEntryField>(dialog);
    ASSERT_EQ(entries.size(), std::size(want));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->id(), want[i].id);
        EXPECT_EQ(entries[i]->rect(), want[i].rect) << want[i].id;
        EXPECT_EQ(entries[i]->alignment(), want[i].alignment) << want[i].id;
        EXPECT_EQ(entries[i]->limit(), want[i].limit) << want[i].id;
        EXPECT_TRUE(entries[i]->style().has(IControl::tabStop)) << want[i].id;
        // Typing stops at the limit.
        entries[i]->setText(std::string(300, '7'));
        EXPECT_EQ(entries[i]->text().str().size(), want[i].limit) << want[i].id;
    }
    // The loop above has overwritten every entry of the first dialog, so the presets are checked
    // on a second one. The date starts as today's and the other four entries start empty.
    DlgTransaction fresh(&owner);
    EXPECT_EQ(entry(fresh, kDateEntryId).text().str(), todayShown());
    EXPECT_EQ(todayShown().size(), 10u);
    EXPECT_EQ(todayShown()[2], '/');
    for (unsigned long id : {kNumberEntryId, kPayeeEntryId, kAmountEntryId, kMemoEntryId})
        EXPECT_TRUE(entry(fresh, id).text().isEmpty()) << id;
}

TEST_F(Dialog, ModeLines)
{
    // Modes 2 and 3 replace the payee with a fixed word, while 1 and 4 leave the typed one. The
    // values just outside the range, 0 and 5, show the neutral line "(type)" and change nothing
    // else.
    struct Case {
        int32_t mode;
        const char* line;
        const char* payee;
    } cases[] = {{1, "Add Check", "typed"},       {2, "Add Deposit", "Deposit"},
                 {3, "Add Withdraw", "Withdraw"}, {4, "Edit Transaction", "typed"},
                 {0, "(type)", "typed"},          {5, "(type)", "typed"}};
    for (const Case& c : cases) {
        DlgTransaction dialog(&owner);
        // Typed before the mode is set, so that the check below can tell a payee that was kept
        // from one that was replaced.
        entry(dialog, kPayeeEntryId).setText("typed");
        dialog.setMode(c.mode);
        EXPECT_EQ(dialog.mode(), c.mode);
        EXPECT_EQ(modeLine(dialog).text(), IString(c.line)) << c.mode;
        EXPECT_EQ(entry(dialog, kPayeeEntryId).text(), IString(c.payee)) << c.mode;
        // The frame title is the same for every mode, including the edit mode 4; the mode line
        // alone tells them apart.
        EXPECT_EQ(dialog.titleText(), IString("Add Transaction"));
    }
}

TEST_F(Dialog, CheckNumberPreset)
{
    // The entry holds five characters, so the preset after check 32767 shows cut.
    struct Case {
        int16_t number;
        const char* shown;
    } cases[] = {{0, "0"}, {1002, "1002"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-3276"}};
    // 32767 has exactly five characters and fits. -32768 has six, so its last digit is lost and
    // "-3276" remains.
    for (const Case& c : cases) {
        DlgTransaction dialog(&owner);
        dialog.setNumber(c.number);
        EXPECT_EQ(entry(dialog, kNumberEntryId).text(), IString(c.shown)) << c.number;
    }
}

TEST_F(Dialog, EditPresetShowsTwoDecimalsAndAPlainNumber)
{
    DlgTransaction dialog(&owner);
    TransactionRecord record =
        transaction(kModeEdit, "Corner Grocer", 56.4, 1002, "03/16/2024", "weekly");
    dialog.presetRecord(record);
    EXPECT_EQ(entry(dialog, kPayeeEntryId).text(), IString("Corner Grocer"));
    EXPECT_EQ(entry(dialog, kMemoEntryId).text(), IString("weekly"));
    EXPECT_EQ(entry(dialog, kDateEntryId).text(), IString("03/16/2024"));
    EXPECT_EQ(entry(dialog, kNumberEntryId).text(), IString("1002"));
    EXPECT_EQ(entry(dialog, kAmountEntryId).text(), IString("56.40"));
    // A second preset on the same dialog must replace the first one completely. Zero is shown as
    // text, "0.00" and "0", and not as an empty entry.
    record.amount = 0;
    record.number = 0;
    dialog.presetRecord(record);
    EXPECT_EQ(entry(dialog, kAmountEntryId).text(), IString("0.00"));
    EXPECT_EQ(entry(dialog, kNumberEntryId).text(), IString("0"));
}

// What the entries read as, in the C locale and under a decimal-comma one alike.
void expectParseTable(IFrameWindow& owner, const char* locale)
{
    // Each row pairs a number text with an unrelated amount text. Both read the longest valid
    // start and ignore the rest: "12a" gives 12, "3 4" gives 3, and text without a valid start
    // gives 0. For amounts, "nan", "inf" and the overflowing "1e999" also give 0, and "0x1A" ends
    // at the x. A comma ends the amount, so "1,5" is 1 in both locales, where a locale-dependent
    // reader would make it 1.5 under a decimal comma.
    struct Case {
        const char* number;
        int32_t numberValue;
        const char* amount;
        double amountValue;
    } cases[] = {
        {"12a", 12, "12a", 12},    {"", 0, "", 0},        {"-5", -5, "-5", -5},
        {" 12", 12, " 12abc", 12}, {"x1", 0, "nan", 0},   {"+7", 7, "inf", 0},
        {"007", 7, "1e999", 0},    {"1.5", 1, "0x1A", 0}, {"99999", 99999, "1,5", 1},
        {"-", 0, "2.5e1", 25},     {"3 4", 3, ".5", 0.5}, {"12", 12, "1e-999", 0},
    };
    for (const Case& c : cases) {
        DlgTransaction dialog(&owner);
        entry(dialog, kNumberEntryId).setText(c.number);
        entry(dialog, kAmountEntryId).setText(c.amount);
        entry(dialog, kPayeeEntryId).setText("Payee");
        entry(dialog, kMemoEntryId).setText("Memo");
        TransactionRecord record;
        // A value that is none of the dialog's modes, so an accidental write by readRecord would
        // show.
        record.mode = 7;
        dialog.readRecord(record);
        EXPECT_EQ(record.number, c.numberValue) << locale << " number " << c.number;
        EXPECT_DOUBLE_EQ(record.amount, c.amountValue) << locale << " amount " << c.amount;
        EXPECT_EQ(record.payee, "Payee");
        EXPECT_EQ(record.memo, "Memo");
        EXPECT_EQ(record.date, todayShown());
        EXPECT_EQ(record.mode, 7);  // left to the caller
    }
}

TEST_F(Dialog, ReadsEntriesByTheirGrammarWhateverTheLocale)
{
    // The second argument only labels failure messages; the function does not switch the locale
    // itself.
    expectParseTable(owner, "C");
    // Copied into a string because a later setlocale call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    expectParseTable(owner, "de_DE");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(Dialog, OkAndCancelCloseAndTellWhich)
{
    // Only pressing OK makes isOK true. Closing by the frame, by Escape, or with a script that
    // does nothing all count as cancelling, even after text has been typed.
    struct Case {
        const char* name;
        std::function<void(IFrameWindow&)> act;
        bool ok;
    } cases[] = {
        {"OK", typeAndPress(kAmountEntryId, "5", kTransactionOk), true},
        {"Cancel", typeAndPress(kAmountEntryId, "5", kTransactionCancel), false},
        {"left open", [](IFrameWindow&) {}, false},
        {"closed by its frame", [](IFrameWindow& w) { w.close(); }, false},
        {"Escape after typing",
         [](IFrameWindow& w) {
             entry(w, kAmountEntryId).setText("5");
             QTest::keyClick(entry(w, kAmountEntryId).widget(), Qt::Key_Escape);
         },
         false},
    };
    for (const Case& c : cases) {
        ScriptedUser user;
        IModalDriverScope scope(user);
        DlgTransaction dialog(&owner);
        // Queued before showModally, because that call does not return until the dialog has been
        // dealt with.
        user.windows.push_back(c.act);
        dialog.showModally();
        EXPECT_EQ(dialog.isOK(), c.ok) << c.name;
        EXPECT_TRUE(dialog.isClosed()) << c.name;
    }
}

// Tab follows the fields the way they are filled in, then OK and Cancel, and the number
// entry has the focus when the dialog opens.
TEST_F(Dialog, FocusStartsOnTheNumberAndTabFollowsTheFields)
{
    ScriptedUser user;
    IModalDriverScope scope(user);
    DlgTransaction dialog(&owner);
    std::vector<unsigned long> order;
    bool numberFocused = false;
    std::string typedNumber;
    // Captures by reference, which works because the script runs within showModally while these
    // locals still exist. A failed ASSERT inside leaves just the lambda; numberFocused then stays
    // false and the check after the dialog fails too.
    user.windows.push_back([&](IFrameWindow& window) {
        window.widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget()));
        numberFocused = entry(window, kNumberEntryId).hasFocus();
        // The preset is selected: typing replaces it.
        QTest::keyClicks(entry(window, kNumberEntryId).widget(), "101");
        typedNumber = entry(window, kNumberEntryId).text().str();
        // Seven steps cover five entries and two buttons. The focus is noted before Tab is sent,
        // so the first id recorded is where the focus began.
        for (int step = 0; step < 7; ++step) {
            QWidget* focused = QApplication::focusWidget();
            // Matched by widget and not by id, since labels share ids with the buttons. A focus
            // outside the dialog's children records nothing and leaves the list too short.
            for (IWindow* child : childrenOf(dynamic_cast<IFrameWindow&>(window)))
                if (child->widget() == focused) order.push_back(child->id());
            QTest::keyClick(focused, Qt::Key_Tab);
        }
    });
    // Puts "0" into the number entry. Were it not selected on opening, typing 101 would leave the
    // old digit beside the new ones.
    dialog.setNumber(0);
    dialog.showModally();
    EXPECT_TRUE(numberFocused);
    EXPECT_EQ(typedNumber, "101");
    EXPECT_EQ(order, (std::vector<unsigned long>{502, 503, 504, 505, 506, 1, 2}));
}

}  // namespace
