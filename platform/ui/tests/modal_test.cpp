// The modal seam: a driver runs modal windows, answers boxes and file dialogs,
// and every message box is recorded.
#include <gtest/gtest.h>

#include <functional>

#include "ui/ui.h"

namespace {

IFrameWindow::Style dialogStyle()
{
    return (IFrameWindow::defaultStyle() | IFrameWindow::dialogBackground) &
           ~IFrameWindow::sizingBorder;
}

// Stands in for the user. A test fills in onModal, answer or file beforehand and reads the counter
// and the recorded dialogs afterwards.
class ScriptedDriver : public IModalDriver {
public:
    std::function<void(IFrameWindow&)> onModal;
    // The value unknown means that no answer is scripted, and the default button decides.
    IMessageBox::Response answer = IMessageBox::unknown;
    // Left empty, this stands for a cancelled file dialog.
    std::optional<std::string> file;
    std::vector<IFileDialogRecord> dialogs;
    int modalRuns = 0;

    // By the time the driver is asked, the window must already be shown and modal. Returning from
    // here ends the run, whether or not onModal closed the window.
    void runModal(IFrameWindow& window) override
    {
        ++modalRuns;
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isModal());
        if (onModal) onModal(window);
    }
    IMessageBox::Response answerMessageBox(const IMessageBoxRecord& box) override
    {
        return answer == IMessageBox::unknown ? IModalDriver::answerMessageBox(box) : answer;
    }
    std::optional<std::string> answerFileDialog(const IFileDialogRecord& dialog) override
    {
        // Recorded before answering, so a cancelled dialog is in the list too.
        dialogs.push_back(dialog);
        return file;
    }
};

// OK copies the entry into `typed` and closes; any other button is not handled.
class EntryDialog : public IFrameWindow, public ICommandHandler {
public:
    // The frame base is complete before the button and the entry field are built, so both can take
    // this as parent and owner. Being members, they are also destroyed before it.
    explicit EntryDialog(IWindow* owner)
        : IFrameWindow(4106, nullptr, owner, IRectangle(0, 0, 300, 150), dialogStyle(),
                       "Enter Balance"),
          ok(1, this, this, IRectangle(100, 10, 200, 35)),
          entry(511, this, this, IRectangle(10, 60, 290, 80))
    {
        ok.setText("~OK").enableDefault();
        // The dialog is its own handler: the button sends its command to its owner, which is this
        // same object.
        handleEventsFor(this);
    }
    // Detaches while both bases are still whole; after this body the members and then the bases
    // are taken down.
    ~EntryDialog() override { stopHandlingEventsFor(this); }
    IPushButton ok;
    IEntryField entry;
    std::string typed;
    bool okPressed = false;

protected:
    Boolean command(ICommandEvent& event) override
    {
        // Any id other than the OK button's is left for further handling.
        if (event.commandId() != 1) return false;
        okPressed = true;
        typed = entry.text().str();
        close();
        return true;
    }
};

class ModalTest : public ::testing::Test {
protected:
    // The list of message boxes is shared by the whole process, so it is emptied before each test
    // to make the counts below hold.
    ModalTest() : scope(driver) { IModalSeam::clearMessageBoxes(); }
    ScriptedDriver driver;
    // Declared after driver, so it is built from a finished driver and goes away before it. While
    // it exists, modal runs and boxes are answered by that driver.
    IModalDriverScope scope;
};

TEST_F(ModalTest, DriverTypesPressesAndTheRunEnds)
{
    EntryDialog dialog(nullptr);
    driver.onModal = [](IFrameWindow& window) {
        // The cast gives null both for a missing id and for a control of another kind. ASSERT_NE
        // returns from this lambda only, so the checks after showModally still run.
        auto* entry = dynamic_cast<IEntryField*>(IWindow::windowWithId(511, &window));
        auto* button = dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &window));
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(button, nullptr);
        entry->setText("1234.56");
        // The click runs command() straight away, so the dialog is already closed when the driver
        // returns.
        button->click();
    };
    dialog.showModally();
    EXPECT_EQ(driver.modalRuns, 1);
    EXPECT_TRUE(dialog.okPressed);
    EXPECT_EQ(dialog.typed, "1234.56");
    EXPECT_TRUE(dialog.isClosed());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
}

TEST_F(ModalTest, AWindowLeftOpenIsClosedAsByItsSystemMenu)
{
    EntryDialog dialog(nullptr);
    driver.onModal = [](IFrameWindow& window) {
        // Fills the entry but leaves the window open. showModally must then close it without going
        // through OK, and the control's text can still be read afterwards.
        dynamic_cast<IEntryField*>(IWindow::windowWithId(511, &window))->setText("typed");
    };
    dialog.showModally();
    EXPECT_FALSE(dialog.okPressed);
    EXPECT_TRUE(dialog.isClosed());
    EXPECT_EQ(dialog.entry.text(), IString("typed"));
}

TEST_F(ModalTest, AWindowDeletedWhileItRunsEndsTheRun)
{
    auto* window = new IFrameWindow(7, nullptr, nullptr, IRectangle(0, 0, 100, 100),
                                    IFrameWindow::defaultStyle(), "F");
    // The window ends inside its own run, so showModally may not touch the object once the driver
    // is back. It returns 0 here, and the test does not use the pointer again.
    driver.onModal = [](IFrameWindow& running) { delete &running; };
    EXPECT_EQ(window->showModally(), 0u);
}

TEST_F(ModalTest, AModalWindowCanBeRunAgain)
{
    EntryDialog dialog(nullptr);
    // The first run has no onModal and ends with okPressed still false. The second must show the
    // closed dialog again, which the checks in runModal confirm.
    dialog.showModally();
    driver.onModal = [](IFrameWindow& window) {
        dynamic_cast<IPushButton*>(IWindow::windowWithId(1, &window))->click();
    };
    dialog.showModally();
    EXPECT_EQ(driver.modalRuns, 2);
    EXPECT_TRUE(dialog.okPressed);
}

TEST_F(ModalTest, EntryFieldLimitsAndAlignment)
{
    EntryDialog dialog(nullptr);
    EXPECT_EQ(dialog.entry.limit(), IEntryField::defaultLimit);
    dialog.entry.setLimit(5);
    // With a limit of 5 the text is cut to its first five characters, not refused.
    dialog.entry.setText("1234567");
    EXPECT_EQ(dialog.entry.text(), IString("12345"));
    dialog.entry.setAlignment(IEntryField::right);
    EXPECT_EQ(dialog.entry.alignment(), IEntryField::right);
}

TEST_F(ModalTest, MessageBoxesAreRecordedWithOwnerTitleTextAndStyle)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Kobel/2 - HOME.KBK");
    IMessageBox box(&owner);
    box.setTitle("Kobel/2");
    // No answer is scripted, so the result is the default button, the only one this box has.
    EXPECT_EQ(box.show("Unable to open checkbook", MB_OK | MB_ERROR), IMessageBox::ok);
    IMessageBox untitled(&owner);
    untitled.show("Product text", MB_OK | MB_INFORMATION | MB_MOVEABLE);
    IMessageBox desktopBox(nullptr);
    desktopBox.setTitle("Error");
    desktopBox.show("Unable to get a printer.\nrc=0", MB_OK | MB_ERROR);
    const auto& boxes = IModalSeam::messageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, owner.handle());
    EXPECT_EQ(boxes[0].title, "Kobel/2");
    EXPECT_EQ(boxes[0].text, "Unable to open checkbook");
    // The style is recorded as the flags passed in. MB_OK adds nothing to the error flag, and the
    // second box combines 0x4000 with 0x0030 to 0x4030.
    EXPECT_EQ(boxes[0].style, 0x0040u);
    EXPECT_EQ(boxes[1].title, "Kobel/2 - HOME.KBK");  // no title of its own: the owner's
    EXPECT_EQ(boxes[1].style, 0x4030u);
    // A box without an owner is recorded with an invalid handle, not with the desktop's handle 1.
    EXPECT_FALSE(boxes[2].owner.isValid());
    EXPECT_EQ(boxes[2].title, "Error");
}

TEST_F(ModalTest, TheDriverAnswersQuestions)
{
    IMessageBox box(nullptr);
    // MB_DEFBUTTON2 picks the second of Yes and No, so the unscripted answer is no. The same
    // question gives yes once the driver has an answer.
    EXPECT_EQ(box.show("Are you sure?", MB_YESNO | MB_DEFBUTTON2 | MB_WARNING | MB_MOVEABLE),
              IMessageBox::no);
    driver.answer = IMessageBox::yes;
    EXPECT_EQ(box.show("Are you sure?", MB_YESNO | MB_DEFBUTTON2 | MB_WARNING), IMessageBox::yes);
    EXPECT_EQ(IModalSeam::messageBoxes().size(), 2u);
}

// The result depends on the group of buttons and on which of them is the default: in Yes, No,
// Cancel the third is cancel. This is a pure calculation, so neither a driver nor a window is
// needed.
TEST(MessageBoxDefaults, DefaultButtonOfEachStyle)
{
    struct Case {
        unsigned long style;
        IMessageBox::Response response;
    } cases[] = {
        {MB_OK | MB_ERROR, IMessageBox::ok},
        {MB_OKCANCEL, IMessageBox::ok},
        {MB_OKCANCEL | MB_DEFBUTTON2, IMessageBox::cancel},
        {MB_YESNO, IMessageBox::yes},
        {MB_YESNO | MB_DEFBUTTON2, IMessageBox::no},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IMessageBox::cancel},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IMessageBox::retry},
        {MB_ENTER, IMessageBox::enter},
        {MB_OK | MB_DEFBUTTON3, IMessageBox::ok},  // no third button: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(IMessageBox::defaultResponse(c.style), c.response) << std::hex << c.style;
    // The responses have the same numbers as the MBID_ constants, so one can be converted to the
    // other by a cast.
    EXPECT_EQ(static_cast<unsigned long>(IMessageBox::yes), MBID_YES);
}

TEST_F(ModalTest, FileDialogsAreAnsweredByTheDriver)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    IFileDialog::Settings settings;
    EXPECT_TRUE(settings.isOpenDialog());
    settings.setTitle("New Checkbook").setSaveAsDialog().setFileName("*.KBK");
    {
        // The constructor itself runs the dialog, so the result is ready as soon as the object
        // exists. With no file set in the driver, this one counts as cancelled.
        IFileDialog cancelled(IWindow::desktopWindow(), &owner, settings);
        EXPECT_FALSE(cancelled.pressedOK());
        EXPECT_EQ(cancelled.fileName(), IString(""));
    }
    driver.file = "/tmp/books/HOME.KBK";
    // The same settings serve a second dialog. The name chosen replaces the pattern *.KBK in the
    // result, while the record keeps the pattern.
    IFileDialog chosen(IWindow::desktopWindow(), &owner, settings);
    EXPECT_TRUE(chosen.pressedOK());
    EXPECT_EQ(chosen.fileName(), IString("/tmp/books/HOME.KBK"));
    ASSERT_EQ(driver.dialogs.size(), 2u);
    EXPECT_EQ(driver.dialogs[0].title, "New Checkbook");
    EXPECT_EQ(driver.dialogs[0].fileName, "*.KBK");
    EXPECT_TRUE(driver.dialogs[0].saveAs);
    EXPECT_EQ(driver.dialogs[0].owner, owner.handle());
}

TEST(MessageLoop, RunEndsWhenTheLastFrameCloses)
{
    IFrameWindow main(4096, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                      IFrameWindow::defaultStyle(), "Main");
    main.show();
    main.postCommand(1);  // something to do before the close arrives
    // Both requests are made before the loop starts. They must wait for run(), which handles them
    // and then returns because no frame is left open; otherwise the test would hang.
    main.close();
    ICurrentApplication::current().run();
    EXPECT_TRUE(main.isClosed());
    EXPECT_FALSE(ICurrentApplication::current().isRunning());
}

TEST(Pointer, OneArrowEndsAnyNumberOfWaits)
{
    // Waits are not counted: the second one changes nothing, and a single arrow ends both.
    EXPECT_TRUE(IPointer::setSystemPointer(SPTR_WAIT));
    EXPECT_TRUE(IPointer::setSystemPointer(SPTR_WAIT));
    EXPECT_EQ(IPointer::systemPointer(), SPTR_WAIT);
    EXPECT_TRUE(IPointer::setSystemPointer(SPTR_ARROW));
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
    // An unknown pointer is refused with false, and the current one stays.
    EXPECT_FALSE(IPointer::setSystemPointer(99));
    EXPECT_EQ(IPointer::systemPointer(), SPTR_ARROW);
}

}  // namespace
