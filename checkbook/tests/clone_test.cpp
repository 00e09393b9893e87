// Account cloning: all transactions in the register's order, the uncleared ones with
// their offset, the new checkbook's files read by python3-dbfread and Perl's XBase, and
// the clones that must be refused before they touch anything.
#include "clone.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <map>

#include "descriptor.h"
#include "register_view.h"
#include "support.h"
#include "xbase_dump.h"

namespace {

using namespace cbtest;

// The live rows of a table as python3-dbfread reads them, one "NUM|DATE|PAYEE|AMT|MEMO|
// CLEAR" line each.
std::string dbfreadRows(const std::string& path)
{
    // With 2>&1 a Python traceback lands in the compared text, so a table that can't be read shows
    // its reason in the failed expectation. dbfread skips records marked deleted and gives None
    // for a blank number. The path goes into the shell line unquoted, so it must hold no blanks.
    return runTool(
        "/usr/bin/python3 -c 'import dbfread,sys\n"
        "for r in dbfread.DBF(sys.argv[1]):\n"
        "  print(\"|\".join(str(r[k]) for k in "
        "(\"NUM\",\"DATE\",\"PAYEE\",\"AMT\",\"MEMO\",\"CLEAR\")))' " +
        path + " 2>&1");
}

// Today as python's str(date) gives it.
std::string todayIso()
{
    // The stored form is CCYYMMDD: "20240301" is cut into "2024", "03" and "01" and gives
    // "2024-03-01".
    const std::string today = checkbook::todayStored();
    return today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);
}

// The engine's current date format, a process-wide setting. Tests compare it after a clone to see
// that it is "MM/DD/CCYY" again.
std::string dateFormat()
{
    char format[64] = {};
    GetDbfDateFormat(format);
    return format;
}

// Each test starts with HOME.KBK open with an opening balance of 100.00, which is record 1, and
// with TMP pointing at a directory of its own. Clones report through message boxes and files, so
// the tests look at those. The boxes, the driver, TMP and currentCheckbook outlive a test, so
// SetUp and TearDown must set and restore them in pairs.
class Clone : public ::testing::Test {
protected:
    void SetUp() override
    {
        IModalSeam::clearMessageBoxes();
        previous_ = IModalSeam::setDriver(&user);
        // Copied into a string because setenv may invalidate the pointer that getenv returned. It
        // stays empty when TMP was unset, so that TearDown can tell unset from "".
        if (const char* saved = std::getenv("TMP")) savedTmp_ = saved;
        tmp = dir.File("tmp");
        // temporaryBase() takes only an existing directory. Without this one the temporary index
        // would go to TMPDIR or /tmp, and the checks that `tmp` is empty would prove nothing.
        std::filesystem::create_directory(tmp);
        ::setenv("TMP", tmp.c_str(), 1);
        descriptor = dir.File("HOME.KBK");
        ASSERT_TRUE(makeCheckbook(descriptor, 100.0));
        currentCheckbook = descriptor;
        book = std::make_unique<OpenedBook>(descriptor);
        ASSERT_TRUE(book->ok());
        table = book->table();
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped at a failed assertion, so `book` may still be null here.
        // The reset closes the checkbook, and `table` must not be used after it.
        book.reset();
        currentCheckbook = NO_CHECKBOOK;
        if (savedTmp_)
            ::setenv("TMP", savedTmp_->c_str(), 1);
        else
            ::unsetenv("TMP");
        // The installed driver is the member `user`, so it has to be replaced before the fixture
        // is destroyed.
        IModalSeam::setDriver(previous_);
    }

    // The record is appended, so the first call after SetUp makes record 2. The amount is given
    // positive for every mode; a check of 20 is stored as -20. A failed assertion leaves only this
    // helper, not the test that called it.
    void add(const TransactionRecord& record)
    {
        ASSERT_EQ(book->holder().addTransaction(record, table), 1);
    }
    // Marks a record as cleared by its record number, not by its place in the current order. The
    // mark goes into the record buffer first and reaches the table with DbfWriteRec.
    void clear(int32_t record)
    {
        ASSERT_EQ(DbfGo(table, record), record);
        ASSERT_EQ(FldRefReplace(table, "CLEAR", "X"), 0);
        ASSERT_EQ(DbfWriteRec(table, record), 0);
    }
    // The Part's example: 100.00 opening, a cleared deposit of 50.00, checks 101 and 102.
    void fillExample()
    {
        // Becomes record 2, which the next line relies on. The balance ends at 100 + 50 - 20 - 5 =
        // 125, of which 150 is cleared.
        add(transaction(kModeDeposit, "Salary", 50, 0, "03/01/2024"));
        clear(2);
        add(transaction(kModeCheck, "Grocer", 20, 101, "03/02/2024", "food"));
        add(transaction(kModeCheck, "Baker", 5, 102, "03/03/2024"));
    }
    // Another checkbook to clone onto: its opening row, one check "Old", sorted by payee.
    void makeOtherCheckbook(const std::string& target)
    {
        ASSERT_TRUE(makeCheckbook(target, 7.0));
        {
            // The inner block closes this checkbook again, so that it isn't held open when a clone
            // is made onto it.
            OpenedBook other(target);
            ASSERT_TRUE(other.ok());
            ASSERT_EQ(
                other.holder().addTransaction(transaction(kModeCheck, "Old", 1, 9), other.table()),
                1);
        }
        // A two-byte little-endian 1, the payee order. The explicit length is needed because the
        // literal contains a zero byte, at which a plain C string would end.
        writeDescriptorBytes(target, "sort", std::string("\x01\x00", 2));
    }
    // `all` is 1 for every live transaction and 0 for the uncleared ones with an offset row.
    void clone(const std::string& chosen, int all)
    {
        checkbook::cloneCheckbook(chosen, table, all, nullptr);
    }

    TempDir dir;
    ScriptedUser user;
    std::string tmp;
    std::string descriptor;
    std::unique_ptr<OpenedBook> book;
    // Borrowed from `book`, which owns it.
    DbfTable* table = nullptr;

private:
    IModalDriver* previous_ = nullptr;
    std::optional<std::string> savedTmp_;
};

TEST_F(Clone, UnclearedCarriesTheOpenChecksAndOneOffset)
{
    fillExample();
    clone(dir.File("NEW.KBK"), 0);
    EXPECT_TRUE(boxTexts().empty());
    // The offset stands for the cleared rows that are left behind: 100 opening + 50 Salary = 150.
    // It is marked cleared itself, and a blank mark sorts before "X" in the temporary index, so it
    // comes after the open checks 101 and 102.
    EXPECT_EQ(dbfreadRows(dir.File("NEW.DBF")),
              "101|2024-03-02|Grocer|-20.0|food|\n"
              "102|2024-03-03|Baker|-5.0||\n"
              "0|" +
                  todayIso() + "|!!Offset Transaction|150.0|Created by cloning|X\n");
    // The keys of a new checkbook, and no "sort" or "check".
    EXPECT_EQ(descriptorBytes(dir.File("NEW.KBK"), "database"), "NEW.DBF");
    // The digit takes the place of the base name's last character: NEW gives NE1, OTHER gives
    // OTHE1.
    EXPECT_EQ(descriptorBytes(dir.File("NEW.KBK"), "payee"), "NE1.NDX");
    EXPECT_EQ(descriptorBytes(dir.File("NEW.KBK"), "number"), "NE3.NDX");
    EXPECT_EQ(descriptorBytes(dir.File("NEW.KBK"), "sort"), std::nullopt);
    EXPECT_EQ(descriptorBytes(dir.File("NEW.KBK"), "check"), std::nullopt);
    EXPECT_EQ(dateFormat(), "MM/DD/CCYY");
    EXPECT_TRUE(directoryEntries(tmp).empty());

    // The new checkbook opens and ends with the old one's balance.
    EXPECT_TRUE(OpenedBook(dir.File("NEW.KBK")).ok());
    // 150 - 20 - 5 = 125, the same as 100 + 50 - 20 - 5 in the old checkbook.
    EXPECT_EQ(runTool("/usr/bin/python3 -c 'import dbfread,sys\n"
                      "print(\"%.2f\" % sum(r[\"AMT\"] for r in dbfread.DBF(sys.argv[1])))' " +
                      dir.File("NEW.DBF")),
              "125.00\n");
}

TEST_F(Clone, VoidedAndRemovedRowsLeaveTheOffsetAlone)
{
    fillExample();
    add(transaction(kModeCheck, "Removed", 7, 103, "03/04/2024"));
    // Record 5 is "Removed": the opening row is 1, the example fills 2 to 4. "Voided" becomes 6,
    // since a deleted record keeps its number.
    ASSERT_EQ(DbfDelete(table, 5), 0);
    add(transaction(kModeCheck, "Voided", 9, 104, "03/05/2024"));
    ASSERT_EQ(DbfGo(table, 6), 6);
    const double zero = 0;
    ASSERT_EQ(FldRefReplace(table, "PAYEE", "*VOID*"), 0);
    ASSERT_EQ(FldRefReplaceNum(table, "AMT", &zero), 0);
    ASSERT_EQ(DbfWriteRec(table, 6), 0);
    // Marked cleared, the voided check belongs to the offset and not to the open checks, and adds
    // 0 to it: 100 + 50 + 0 = 150.
    clear(6);

    clone(dir.File("NEW.KBK"), 0);
    EXPECT_EQ(dbfreadRows(dir.File("NEW.DBF")),
              "101|2024-03-02|Grocer|-20.0|food|\n"
              "102|2024-03-03|Baker|-5.0||\n"
              "0|" +
                  todayIso() + "|!!Offset Transaction|150.0|Created by cloning|X\n");
    // In the register's order, here the number index's (a blank number is 0, then by date).
    clone(dir.File("ALL.KBK"), 1);
    // Salary's number is a stored 0, the opening row's is blank and read as None. They tie in the
    // number index, and the opening row's date, today, puts it second. Record 5 is absent because
    // it is deleted.
    EXPECT_EQ(dbfreadRows(dir.File("ALL.DBF")),
              "0|2024-03-01|Salary|50.0||X\n"
              "None|" +
                  todayIso() +
                  "|!!Opening Balance|100.0||X\n"
                  "101|2024-03-02|Grocer|-20.0|food|\n"
                  "102|2024-03-03|Baker|-5.0||\n"
                  "104|2024-03-05|*VOID*|0.0||X\n");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(Clone, AllKeepsTheRegistersOrderAlsoAfterAnUnclearedClone)
{
    fillExample();
    // The uncleared clone makes its temporary index current. Choosing the payee order first shows
    // that this order comes back, and that the second clone copies by it.
    ASSERT_EQ(IndexSetCurrent(table, book->book().payeeSlot), 0);
    clone(dir.File("FIRST.KBK"), 0);
    EXPECT_EQ(IndexGetCurrent(table), book->book().payeeSlot);
    clone(dir.File("SECOND.KBK"), 1);
    // The third field is the payee. The rows end with a newline, so the closing EOF stands on a
    // line of its own, and its quoted form keeps the shell from expanding anything in them. "!"
    // sorts before the letters.
    EXPECT_EQ(runTool("cut -d'|' -f3 <<'EOF'\n" + dbfreadRows(dir.File("SECOND.DBF")) + "EOF"),
              "!!Opening Balance\nBaker\nGrocer\nSalary\n");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(Clone, OntoAnExistingCheckbookItsFirstOpenHasMatchingIndexes)
{
    if (!tktest::HaveXBase()) GTEST_SKIP() << "no Perl XBase";
    fillExample();
    const std::string target = dir.File("OTHER.KBK");
    ASSERT_NO_FATAL_FAILURE(makeOtherCheckbook(target));
    clone(target, 1);
    EXPECT_TRUE(boxTexts().empty());
    // Appended: the two old rows, then the five of the open checkbook.
    EXPECT_EQ(runTool("cut -d'|' -f3 <<'EOF'\n" + dbfreadRows(dir.File("OTHER.DBF")) + "EOF"),
              "!!Opening Balance\nOld\nSalary\n!!Opening Balance\nGrocer\nBaker\n");
    EXPECT_EQ(descriptorBytes(target, "sort"), std::nullopt);
    {
        // This first open is what brings the indexes into step with the appended table; the dump
        // below reads the payee index from disk after it.
        OpenedBook reopened(target);
        ASSERT_TRUE(reopened.ok());
    }
    const auto keys = tktest::Dump(dir.File("OTHE1.NDX"));
    // Two old records and four appended ones.
    ASSERT_EQ(keys.size(), 6u);
    std::vector<int32_t> records;
    for (const auto& key : keys) records.push_back(key.second);
    // The dump comes in key order. Sorted by record number, the list equals 1 to 6 only if each
    // record is indexed exactly once; the count alone would miss a duplicate that hides a gap.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(records, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(keys.front().first, "!!Opening Balance");
}

TEST_F(Clone, RefusedBeforeTouchingAnything)
{
    fillExample();
    {
        std::ofstream(dir.File("JUNK.KBK")) << "not a descriptor";
    }
    {
        std::ofstream(dir.File("LONE.DBF")) << "a table of nobody's";
    }
    // HOME.SET leads to HOME.DBF, the open table. home.dbf is another name to a case-sensitive
    // file system, so its refusal depends on ignoring case. HOMY would use HOM1.NDX to HOM3.NDX,
    // the index names that HOME has.
    const struct {
        const char* chosen;
        const char* why;
    } cases[] = {
        {"HOME.KBK", "the open checkbook's descriptor"},
        {"HOME.SET", "a descriptor whose table is the open one"},
        {"home.dbf", "the open table itself, in another case"},
        {"HOMY.KBK", "index names of another checkbook"},
        {"JUNK.KBK", "a file that is no descriptor"},
        {"LONE.KBK", "a table without a descriptor"},
        {".KBK", "an empty base name"},
    };
    for (int all : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (all ? " (all)" : " (uncleared)"));
            IModalSeam::clearMessageBoxes();
            // Names and bytes, so that a file added, lost or altered by the refused clone shows.
            // "tmp" is left out because it is a directory.
            std::map<std::string, std::string> before;
            for (const std::string& name : directoryEntries(dir.path()))
                if (name != "tmp") before[name] = readFile(dir.File(name));
            clone(dir.File(c.chosen), all);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to clone the account"});
            std::map<std::string, std::string> after;
            for (const std::string& name : directoryEntries(dir.path()))
                if (name != "tmp") after[name] = readFile(dir.File(name));
            EXPECT_EQ(after, before);
            EXPECT_EQ(dateFormat(), "MM/DD/CCYY");
        }
    }
}

// Every file of a directory, name and bytes; the private TMP left out.
std::map<std::string, std::string> filesIn(const std::string& directory)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : directoryEntries(directory))
        if (name != "tmp") files[name] = readFile(directory + "/" + name);
    return files;
}

// A clone onto an existing checkbook that fails, however late, leaves every file of that
// checkbook as it was: its indexes, its descriptor's "sort" and "check", its table.
TEST_F(Clone, AFailedCloneOntoAnExistingCheckbookLeavesItAsItWas)
{
    fillExample();
    const std::string target = dir.File("OTHER.KBK");
    ASSERT_NO_FATAL_FAILURE(makeOtherCheckbook(target));
    // The two-byte value 10. Together with "sort" it gives the descriptor two keys that a
    // successful clone drops, so their loss in a failed one would show.
    writeDescriptorBytes(target, "check", std::string("\x0A\x00", 2));
    const std::map<std::string, std::string> before = filesIn(dir.path());
    for (int all : {1, 0}) {
        SCOPED_TRACE(all ? "all" : "uncleared");
        {
            // Another opener holds the target's table exclusively.
            int16_t status = 0;
            // Held open for the whole clone and closed before the files are compared.
            DbfTable* holder = DbfOpen(dir.File("OTHER.DBF").c_str(), TK_OPEN_EXCLUSIVE, &status);
            ASSERT_NE(holder, nullptr);
            IModalSeam::clearMessageBoxes();
            clone(target, all);
            DbfClose(holder);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to clone the account"});
            EXPECT_EQ(filesIn(dir.path()), before);
        }
        {
            // The disk fills while the new table is written: no file may grow beyond 1000
            // bytes, which the target's table (916) and the temporary index fit.
            const pid_t child = ::fork();
            // The size limit holds for a whole process and, with the hard limit lowered too, can't
            // be raised again without privilege. A child takes it, so the tests after this one are
            // unaffected.
            if (child == 0) {
                // By default this signal kills the process at the first write past the limit.
                // Ignored, the write fails with an error that the clone has to handle.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small = {1000, 1000};
                ::setrlimit(RLIMIT_FSIZE, &small);
                IModalSeam::clearMessageBoxes();
                clone(target, all);
                ::_exit(boxTexts() == std::vector<std::string>{"Unable to clone the account"} ? 0
                                                                                              : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // The child's expectations wouldn't reach this process, so its exit status carries the
            // result; a child killed by a signal fails here as well. It leaves through _exit,
            // which runs no destructors, so the directory the parent still uses isn't removed.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            EXPECT_EQ(filesIn(dir.path()), before);
        }
        EXPECT_TRUE(directoryEntries(tmp).empty());
    }
    EXPECT_EQ(descriptorBytes(target, "sort"), std::string("\x01\x00", 2));
    OpenedBook other(target);
    ASSERT_TRUE(other.ok());
    // The opening row and "Old", nothing appended by any of the four failed clones.
    EXPECT_EQ(DbfReccount(other.table()), 2);
}

TEST_F(Clone, UnclearedOntoAnExistingCheckbookReplacesItsTable)
{
    fillExample();
    const std::string target = dir.File("OTHER.KBK");
    ASSERT_TRUE(makeCheckbook(target, 7.0));
    writeDescriptorBytes(target, "check", std::string("\x0A\x00", 2));
    const std::vector<std::string> names = directoryEntries(dir.path());
    clone(target, 0);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_EQ(descriptorBytes(target, "check"), std::nullopt);
    // The 7.00 opening row is gone: unlike a clone of all transactions, this one doesn't append.
    EXPECT_EQ(runTool("cut -d'|' -f3 <<'EOF'\n" + dbfreadRows(dir.File("OTHER.DBF")) + "EOF"),
              "Grocer\nBaker\n!!Offset Transaction\n");
    {
        OpenedBook reopened(target);
        ASSERT_TRUE(reopened.ok());
    }
    // The first open made the indexes again; nothing of the clone's own is left.
    EXPECT_EQ(directoryEntries(dir.path()), names);
    if (tktest::HaveXBase()) {
        EXPECT_EQ(tktest::Dump(dir.File("OTHE1.NDX")).size(), 3u);
    }
}

TEST_F(Clone, AnOffsetBeyondTheAmountFieldIsRefused)
{
    // The field holds this amount by itself, but the cleared opening balance brings the offset to
    // 999999 + 100 = 1000099.
    add(transaction(kModeDeposit, "Windfall", 999999, 0, "03/01/2024"));
    clear(2);
    const std::vector<std::string> before = directoryEntries(dir.path());
    clone(dir.File("NEW.KBK"), 0);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to clone the account"});
    EXPECT_EQ(directoryEntries(dir.path()), before);
    EXPECT_TRUE(directoryEntries(tmp).empty());
}

TEST_F(Clone, AFailedIndexBuildLeavesNoTemporaryDirectory)
{
    fillExample();
    // Every slot but the three of the checkbook taken: the temporary index has none.
    std::vector<int16_t> slots;
    // Thirteen more indexes, slots 3 to 15, beside the checkbook's three fill all sixteen.
    for (int i = 3; i < 16; ++i) {
        const std::string name = dir.File("X" + std::to_string(i) + ".NDX");
        slots.push_back(IndexCreate(table, name.c_str(), "PAYEE", TK_INDEX_NDX));
        ASSERT_GE(slots.back(), 0);
    }
    // Set after the loop, so that the current slot is known whatever the creations left current.
    ASSERT_EQ(IndexSetCurrent(table, book->book().dateSlot), 0);
    const std::vector<std::string> before = directoryEntries(dir.path());
    clone(dir.File("NEW.KBK"), 0);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to clone the account"});
    // TemporaryIndex makes its private directory before it asks for a slot, so the failed build
    // has a directory to remove.
    EXPECT_TRUE(directoryEntries(tmp).empty());
    EXPECT_EQ(directoryEntries(dir.path()), before);
    EXPECT_EQ(IndexGetCurrent(table), book->book().dateSlot);
    EXPECT_EQ(dateFormat(), "MM/DD/CCYY");
    // Closed while the table is still open; TearDown closes that.
    for (int16_t slot : slots) IndexClose(table, slot);
}

TEST_F(Clone, ANameWithoutExtensionGetsKbk)
{
    clone(dir.File("plain"), 1);
    EXPECT_TRUE(boxTexts().empty());
    EXPECT_TRUE(fileExists(dir.File("plain.KBK")));
    EXPECT_EQ(dbfreadRows(dir.File("plain.DBF")),
              "None|" + todayIso() + "|!!Opening Balance|100.0||X\n");
}

TEST_F(Clone, AFailureAfterTheDescriptorRemovesWhatTheCloneMade)
{
    fillExample();
    // A descriptor path of 258 characters whose table path ("HOME.DBF" for "HOME.K") is
    // beyond the engine's 259: the descriptor is written, the table is refused.
    std::string deep = dir.path();
    // Each step adds "/" and 90 letters, well below the usual limit of 255 for one name. From a
    // 30-character path the lengths are 121 and 212, where the loop ends since 212 + 98 is not
    // below 258.
    while (deep.size() + 1 + 90 + 7 < 258) {
        deep += "/" + std::string(90, 'd');
        std::filesystem::create_directory(deep);
    }
    // Fills the path up to 251 characters: from 212, "/" and 258 - 212 - 8 = 38 letters. "/HOME.K"
    // then makes 258, and "/HOME.DBF" 260.
    deep += "/" + std::string(258 - deep.size() - 8, 'e');
    std::filesystem::create_directory(deep);
    const std::string chosen = deep + "/HOME.K";
    // Guards the arithmetic above: a temporary path that is too long to begin with would test
    // something else.
    ASSERT_EQ(chosen.size(), 258u);
    for (int all : {1, 0}) {
        SCOPED_TRACE(all);
        IModalSeam::clearMessageBoxes();
        clone(chosen, all);
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Unable to clone the account"});
        // Nothing but the clone writes here, so an empty directory means that the descriptor was
        // removed again, and the second pass starts like the first.
        EXPECT_TRUE(directoryEntries(deep).empty());
        EXPECT_TRUE(directoryEntries(tmp).empty());
    }
}

}  // namespace
