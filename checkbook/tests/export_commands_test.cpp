// File > Export and File > Clone through the main window and the modal driver: their
// file dialogs, their boxes, and the open checkbook left as it was.
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace {

using namespace cbtest;
using namespace checkbook;

// Each test starts with HOME.KBK open and an opening balance of 100, so the register holds the
// single row "!!Opening Balance". A test sends a command through run() and then checks the boxes
// it returned, the requests logged in user.fileDialogs and the files in dir.
class ExportCommands : public Window {
protected:
    void SetUp() override
    {
        Window::SetUp();
        start();
        newCheckbook(dir.File("HOME.KBK"), "100");
        ASSERT_TRUE(window->book().isOpen());
        // Whatever newCheckbook() logged is dropped here, so that a test's counts start at zero
        // with its own command.
        IModalSeam::clearMessageBoxes();
        user.fileDialogs.clear();
    }
    // Runs the command with `chosen` as the file dialog's answer; the boxes it showed.
    std::vector<IMessageBoxRecord> run(unsigned long id, std::optional<std::string> chosen)
    {
        IModalSeam::clearMessageBoxes();
        // The answer must be queued before command() runs, because the dialog asks for it while
        // the command is still under way; std::nullopt stands for Cancel. The box log is emptied
        // on each run but user.fileDialogs is not, so a test that counts dialogs over several runs
        // clears that list itself.
        user.files.push_back(std::move(chosen));
        EXPECT_FALSE(command(id));
        return IModalSeam::messageBoxes();
    }
    std::string descriptor() const { return dir.File("HOME.KBK"); }
};

TEST_F(ExportCommands, EachFormatAsksForItsFileAndReportsDone)
{
    const struct {
        unsigned long id;
        const char* pattern;
        const char* output;
    } cases[] = {{cmdExportDbf, "*.DBF", "out.dbf"},
                 {cmdExportWk1, "*.WK1", "out.wk1"},
                 {cmdExportText, "*.TXT", "out.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        user.fileDialogs.clear();
        const std::vector<IMessageBoxRecord> boxes = run(c.id, dir.File(c.output));
        ASSERT_EQ(user.fileDialogs.size(), 1u);
        EXPECT_EQ(user.fileDialogs[0].title, "Export Checkbook");
        EXPECT_EQ(user.fileDialogs[0].fileName, c.pattern);
        EXPECT_TRUE(user.fileDialogs[0].saveAs);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "All Done exporting");
        EXPECT_EQ(boxes[0].title, "Kobel/2");
        // The style is compared as a whole, so one flag more or less fails the test. The box that
        // ends a clone carries 0x0030, without the 0x4000 bit expected here.
        EXPECT_EQ(boxes[0].style, 0x4030u);
        EXPECT_TRUE(fileExists(dir.File(c.output)));
    }
    EXPECT_EQ(column(2), std::vector<std::string>{"!!Opening Balance"});
    EXPECT_TRUE(window->book().isOpen());
}

TEST_F(ExportCommands, AnOutputThatIsTheCheckbooksOwnFileIsRefused)
{
    for (unsigned long id : {cmdExportDbf, cmdExportWk1, cmdExportText}) {
        // An index file's name is the checkbook's with its last letter replaced by a digit: HOME
        // gives HOM1.NDX. The three commands and four files make twelve runs, so each format also
        // meets files that don't have its own extension.
        for (const char* own : {"HOME.KBK", "HOME.DBF", "HOM1.NDX", "HOM3.NDX"}) {
            SCOPED_TRACE(own);
            const std::string bytes = readFile(dir.File(own));
            const std::vector<IMessageBoxRecord> boxes = run(id, dir.File(own));
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Unable to export checkbook");
            EXPECT_EQ(boxes[0].style, 0x4020u);
            EXPECT_EQ(readFile(dir.File(own)), bytes);
        }
    }
    // The checkbook still opens whole.
    EXPECT_TRUE(window->reload());
    EXPECT_EQ(column(2), std::vector<std::string>{"!!Opening Balance"});
}

// Where the command writes into an existing file, the file dialog's question about it
// says so instead of offering to replace it; the next dialog asks its own question.
TEST_F(ExportCommands, TheQuestionAboutAnExistingFileSaysWhatWillHappen)
{
    // The order of the rows matters. Commands with an empty question come after ones that set a
    // question, so text left over from an earlier dialog would show up at cmdExportWk1 or at
    // cmdNew.
    const struct {
        unsigned long id;
        const char* question;
    } cases[] = {
        {cmdExportDbf,
         "The transactions will be appended to the rows of that table. Do you want to append "
         "them?"},
        {cmdExportWk1, ""},
        {cmdExportText, ""},
        {cmdCloneAll,
         "The transactions will be appended to that checkbook. Do you want to append them?"},
        {cmdCloneUncleared,
         "That checkbook's transactions will be replaced by the uncleared ones of this "
         "checkbook. Do you want to replace them?"},
        {cmdNew, ""},
        {cmdOpen, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        user.fileDialogs.clear();
        // Cancelling is enough here: the request is logged when the dialog is asked for, and no
        // file gets written that could affect the next round.
        run(c.id, std::nullopt);
        ASSERT_EQ(user.fileDialogs.size(), 1u);
        EXPECT_EQ(user.fileDialogs[0].existingFileQuestion, c.question);
    }
}

TEST_F(ExportCommands, ACancelledDialogDoesNothing)
{
    // Taken once, before the five commands, so a file created by any one of them shows up in the
    // comparison at the end.
    const std::vector<std::string> before = directoryEntries(dir.path());
    for (unsigned long id :
         {cmdExportDbf, cmdExportWk1, cmdExportText, cmdCloneAll, cmdCloneUncleared})
        EXPECT_TRUE(run(id, std::nullopt).empty()) << id;
    EXPECT_EQ(directoryEntries(dir.path()), before);
}

TEST_F(ExportCommands, CloneAsksForTheNewCheckbookAndFinishes)
{
    for (unsigned long id : {cmdCloneAll, cmdCloneUncleared}) {
        SCOPED_TRACE(id);
        user.fileDialogs.clear();
        // The names are given without an extension, and the command has to supply it: "ALL" must
        // end up as ALL.KBK with its table ALL.DBF.
        const std::string name = id == cmdCloneAll ? "ALL" : "OPEN";
        const std::vector<IMessageBoxRecord> boxes = run(id, dir.File(name));
        ASSERT_EQ(user.fileDialogs.size(), 1u);
        EXPECT_EQ(user.fileDialogs[0].title, "Clone to");
        EXPECT_EQ(user.fileDialogs[0].fileName, "*.KBK");
        EXPECT_TRUE(user.fileDialogs[0].saveAs);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Finished Cloning");
        EXPECT_EQ(boxes[0].title, "Kobel/2");
        EXPECT_EQ(boxes[0].style, 0x0030u);
        EXPECT_TRUE(fileExists(dir.File(name + ".KBK")));
        EXPECT_TRUE(fileExists(dir.File(name + ".DBF")));
    }
    // The open checkbook stays current and its register as it was.
    EXPECT_EQ(currentCheckbook, descriptor());
    EXPECT_EQ(column(2), std::vector<std::string>{"!!Opening Balance"});

    // The clone opens as a checkbook of its own.
    IModalSeam::clearMessageBoxes();
    // OPEN.KBK comes from the cmdCloneUncleared round. The only row of HOME is its opening
    // balance, which is marked as cleared, so that row isn't copied and the clone shows just an
    // offset row.
    user.files.push_back(dir.File("OPEN.KBK"));
    command(cmdOpen);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(column(2), (std::vector<std::string>{"!!Offset Transaction"}));
}

TEST_F(ExportCommands, ACloneOntoTheOpenCheckbookIsRefusedAndStillFinishes)
{
    const std::string bytes = readFile(dir.File("HOME.DBF"));
    for (unsigned long id : {cmdCloneAll, cmdCloneUncleared}) {
        const std::vector<IMessageBoxRecord> boxes = run(id, descriptor());
        // A refusal gives two boxes in a fixed order, the error first and then the finishing box,
        // so the finishing box alone doesn't tell that a clone was made.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "Unable to clone the account");
        EXPECT_EQ(boxes[0].title, "Kobel/2");
        EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR);
        EXPECT_EQ(boxes[1].text, "Finished Cloning");
    }
    EXPECT_EQ(readFile(dir.File("HOME.DBF")), bytes);
}

}  // namespace
