// The checkbook store: create, open, close, add, void, remove and edit, the descriptor's
// bytes and the file-name rules on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "checkbook.h"
#include "descriptor.h"
#include "register_view.h"
#include "support.h"
#include "xbase_dump.h"

namespace {

using namespace cbtest;

// Gives each test an empty directory and a scripted user who answers the message boxes, so that no
// test waits for a person.
class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list of shown boxes is shared by all tests in the process; boxes left from an
        // earlier test would upset the counts.
        IModalSeam::clearMessageBoxes();
        // The driver is the fixture's own member, so the one before it is remembered and put back
        // in TearDown; otherwise the seam would keep a pointer to a destroyed object.
        previous_ = IModalSeam::setDriver(&user);
    }
    void TearDown() override { IModalSeam::setDriver(previous_); }

    std::string path(const std::string& name) const { return dir.File(name); }

    TempDir dir;
    ScriptedUser user;

private:
    IModalDriver* previous_ = nullptr;
};

// ---- create ---------------------------------------------------------------

TEST_F(Store, NewCheckbookHasFourFilesAndTheOpeningRow)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 100));
    // The index names come from the base name with its last character replaced by 1, 2 or 3: HOME
    // gives HOM1, HOM2 and HOM3. The table keeps the whole base name.
    EXPECT_EQ(
        directoryEntries(dir.path()),
        (std::vector<std::string>{"HOM1.NDX", "HOM2.NDX", "HOM3.NDX", "HOME.DBF", "HOME.KBK"}));
    OpenedBook book(path("HOME.KBK"));
    ASSERT_TRUE(book.ok());
    ASSERT_EQ(DbfReccount(book.table()), 1);
    // DbfTop returns 0 on success and moves to the first row; the field reads below all work on
    // the current row.
    ASSERT_EQ(DbfTop(book.table()), 0);
    EXPECT_EQ(checkbook::fieldText(book.table(), "PAYEE"), "!!Opening Balance");
    EXPECT_EQ(checkbook::fieldText(book.table(), "CLEAR"), "X");
    // The opening row's number is blank, not 0.
    EXPECT_EQ(checkbook::fieldText(book.table(), "NUM"), "");
    EXPECT_EQ(checkbook::fieldText(book.table(), "MEMO"), "");
    EXPECT_DOUBLE_EQ(FldRefValue(book.table(), "AMT"), 100.0);
    // DATE is eight characters without an end mark; the ninth byte stays zero and ends the string.
    char stored[9] = {};
    std::memcpy(stored, FldRefPtr(book.table(), "DATE"), 8);
    EXPECT_EQ(std::string(stored), checkbook::todayStored());
}

TEST_F(Store, DescriptorHoldsTheNamesAndVersionBytes)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 0));
    const std::string descriptor = path("HOME.KBK");
    EXPECT_EQ(descriptorBytes(descriptor, "database"), "HOME.DBF");
    EXPECT_EQ(descriptorBytes(descriptor, "payee"), "HOM1.NDX");
    EXPECT_EQ(descriptorBytes(descriptor, "date"), "HOM2.NDX");
    EXPECT_EQ(descriptorBytes(descriptor, "number"), "HOM3.NDX");
    // The version is the double 1.0 with its low byte first: 3F F0 and six zero bytes, reversed.
    // The length is given because the text begins with zero bytes and would otherwise end at once.
    EXPECT_EQ(descriptorBytes(descriptor, "version"), std::string("\0\0\0\0\0\0\xF0\x3F", 8));
    // A new book has neither key; descriptorBytes then returns an empty optional, which counts as
    // false.
    EXPECT_FALSE(descriptorBytes(descriptor, "sort"));
    EXPECT_FALSE(descriptorBytes(descriptor, "check"));
}

TEST_F(Store, SortAndCheckAreTwoBytesLittleEndian)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 0));
    {
        // The block closes the descriptor before its bytes are read from disk by other means.
        checkbook::Descriptor descriptor(path("HOME.KBK"));
        ASSERT_TRUE(descriptor.writeShort(checkbook::keys::sort, 2));
        // The lowest value of 16 bits, 0x8000, is stored as 00 80. Reading it back as -32768 shows
        // that the sign survives.
        ASSERT_TRUE(descriptor.writeShort(checkbook::keys::check, -32768));
    }
    EXPECT_EQ(descriptorBytes(path("HOME.KBK"), "sort"), std::string("\x02\x00", 2));
    EXPECT_EQ(descriptorBytes(path("HOME.KBK"), "check"), std::string("\x00\x80", 2));
    checkbook::Descriptor descriptor(path("HOME.KBK"));
    // The default differs from the stored value, so the result can only come from the file; the
    // next line shows the default returned for a key that does not exist.
    EXPECT_EQ(descriptor.readShort(checkbook::keys::check, 0), -32768);
    EXPECT_EQ(descriptor.readShort("missing", -1), -1);
}

// One reason to refuse a create: the files already in the directory and the descriptor name asked
// for.
struct RefusedCase {
    const char* name;
    std::vector<std::string> existing;  // made before the create
    const char* descriptor;
};

class CreateRefused : public ::testing::TestWithParam<RefusedCase> {};

// A refused create must neither add, remove nor rename a file, nor change the contents of those
// that were there.
TEST_P(CreateRefused, LeavesNothingBehind)
{
    TempDir dir;
    const RefusedCase& c = GetParam();
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the create runs.
    for (const std::string& file : c.existing) std::ofstream(dir.File(file)) << "keep";
    const std::vector<std::string> before = directoryEntries(dir.path());
    EXPECT_FALSE(makeCheckbook(dir.File(c.descriptor), 10)) << c.name;
    EXPECT_EQ(directoryEntries(dir.path()), before) << c.name;
    for (const std::string& file : c.existing) EXPECT_EQ(readFile(dir.File(file)), "keep");
}

// The last cases collide with themselves: X.DBF would have X.DBF as its table, and HOM1.NDX would
// have HOM1.NDX as its first index. The cases in small letters show that names are compared
// without regard to case, even where the file system tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateRefused,
    ::testing::Values(RefusedCase{"an existing table", {"HOME.DBF"}, "HOME.KBK"},
                      RefusedCase{"a table in another case", {"home.dbf"}, "HOME.KBK"},
                      RefusedCase{"an index of the name", {"HOM2.NDX"}, "HOME.KBK"},
                      RefusedCase{"an index in another case", {"hom3.ndx"}, "HOME.KBK"},
                      RefusedCase{"no base name", {}, ".KBK"},
                      RefusedCase{"its own table", {}, "X.DBF"},
                      RefusedCase{"its own index", {}, "HOM1.NDX"}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest takes only letters, digits and underscores in these names, so "no base name"
        // becomes "no_base_name". The cast is needed because isalnum is undefined for negative
        // char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(Store, SecondBookOfTheSameIndexNamesIsRefused)
{
    // CHECK1.KBK and CHECK2.KBK derive the same index files CHECK1.NDX to CHECK3.NDX.
    ASSERT_TRUE(makeCheckbook(path("CHECK1.KBK"), 1));
    // The index's bytes are kept from before the second create: an unchanged listing alone would
    // not show that the file had been overwritten.
    const std::string index = readFile(path("CHECK1.NDX"));
    const std::vector<std::string> before = directoryEntries(dir.path());
    EXPECT_FALSE(makeCheckbook(path("CHECK2.KBK"), 2));
    EXPECT_EQ(directoryEntries(dir.path()), before);
    EXPECT_EQ(readFile(path("CHECK1.NDX")), index);
    OpenedBook first(path("CHECK1.KBK"));
    EXPECT_TRUE(first.ok());
}

// A descriptor that already exists may be replaced, unlike a table or an index, but nothing of its
// old content may reach the new book.
TEST_F(Store, CreateOverAnOldDescriptorKeepsNoOldKeys)
{
    ASSERT_TRUE(makeCheckbook(path("OLD.KBK"), 1));
    writeDescriptorBytes(path("OLD.KBK"), "sort", std::string("\x01\x00", 2));
    // E9 03 is 1001 with the low byte first: 0xE9 + 3 * 256 = 233 + 768.
    writeDescriptorBytes(path("OLD.KBK"), "check", std::string("\xE9\x03", 2));
    // The replace answer of the file dialog: the same descriptor for another book.
    std::filesystem::rename(path("OLD.KBK"), path("NEW.KBK"));
    // The table and indexes of OLD keep their names, so NEW.DBF and its indexes are free and only
    // the descriptor is in the way.
    ASSERT_TRUE(makeCheckbook(path("NEW.KBK"), 2));
    EXPECT_FALSE(descriptorBytes(path("NEW.KBK"), "sort"));
    EXPECT_FALSE(descriptorBytes(path("NEW.KBK"), "check"));
    // The database key must name the new table; a leftover OLD.DBF would tie this descriptor to
    // the other book.
    EXPECT_EQ(descriptorBytes(path("NEW.KBK"), "database"), "NEW.DBF");
}

TEST_F(Store, FailedCreateRemovesWhatItMade)
{
    // An opening balance that AMT (N 9 2) cannot hold fails after every file is made.
    EXPECT_FALSE(makeCheckbook(path("BIG.KBK"), 1e12));
    // 1000000000000.00 needs 16 characters where AMT has nine. By then the descriptor, the table
    // and the indexes exist, and each of them has to go again.
    EXPECT_TRUE(directoryEntries(dir.path()).empty());
}

TEST_F(Store, PathBeyondTheEnginesLimitIsRefusedCleanly)
{
    // The engine takes table paths of up to 259 characters; the store's own texts have
    // no limit, so the refusal is the engine's and leaves nothing behind.
    std::string deep = dir.path();
    // Three levels of 90 letters and a slash add 273 characters, past the limit whatever the
    // length of the temporary path. They are split up because a single name of that length would
    // be refused by common file systems.
    for (int i = 0; i < 3; ++i) {
        deep += "/" + std::string(90, char('a' + i));
        std::filesystem::create_directory(deep);
    }
    EXPECT_FALSE(makeCheckbook(deep + "/HOME.KBK", 1));
    EXPECT_TRUE(directoryEntries(deep).empty());
}

// ---- open -----------------------------------------------------------------

struct VersionCase {
    const char* name;
    std::optional<std::string> bytes;  // nothing: no "version" key
};

class VersionRefused : public ::testing::TestWithParam<VersionCase> {};

// The book is made properly first and only its version is changed, so the version is the one
// reason left to refuse it.
TEST_P(VersionRefused, WithItsOwnBox)
{
    TempDir dir;
    ScriptedUser user;
    // This suite does not use the Store fixture, so it installs the scripted user itself. The
    // scope is declared after the user and therefore ends before the user is destroyed.
    IModalDriverScope scope(user);
    IModalSeam::clearMessageBoxes();
    ASSERT_TRUE(makeCheckbook(dir.File("HOME.KBK"), 1));
    HINI profile = PrfOpenProfile(NULLHANDLE, dir.File("HOME.KBK").c_str());
    // Null data with length 0 deletes the key in the Prf interface, which gives the case of a
    // missing version.
    if (GetParam().bytes)
        PrfWriteProfileData(profile, "Kobel", "version", GetParam().bytes->data(),
                            ULONG(GetParam().bytes->size()));
    else
        PrfWriteProfileData(profile, "Kobel", "version", nullptr, 0);
    // Closed before the open, so that the change is in the file when the store reads it.
    PrfCloseProfile(profile);
    OpenedBook book(dir.File("HOME.KBK"));
    EXPECT_FALSE(book.ok());
    // A refused open leaves a null table, so a caller can tell from the table alone.
    EXPECT_EQ(book.table(), nullptr);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Incorrect version of data file"});
}

// The second case is the double 2.0. The third is 1.0 as a four-byte float: the right number in
// the wrong size, which is refused as well.
INSTANTIATE_TEST_SUITE_P(Cases, VersionRefused,
                         ::testing::Values(VersionCase{"missing", std::nullopt},
                                           VersionCase{"two", std::string("\0\0\0\0\0\0\0\x40", 8)},
                                           VersionCase{"four_bytes",
                                                       std::string("\0\0\x80\x3F", 4)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The open itself creates the file, which then has no version key, so the user sees the same box
// as for a wrong version.
TEST_F(Store, MissingDescriptorLeavesAnEmptyOneAndIsRefused)
{
    OpenedBook book(path("GONE.KBK"));
    EXPECT_FALSE(book.ok());
    EXPECT_TRUE(fileExists(path("GONE.KBK")));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Incorrect version of data file"});
}

// One descriptor key and the file name written under it in place of the proper one.
struct ValueCase {
    const char* key;
    const char* value;
};

class UnsafeValue : public ::testing::TestWithParam<ValueCase> {};

// An index that cannot be read is built again over its file, so a wrong name accepted here would
// cost the named file its contents. Comparing the bytes after the failed open shows that nothing
// was written.
TEST_P(UnsafeValue, FailsTheOpenAndTouchesNothingOutside)
{
    TempDir dir;
    // The book lies one level down so that "../" leads to a file the test owns, inside the
    // temporary directory.
    std::filesystem::create_directory(dir.File("books"));
    ASSERT_TRUE(makeCheckbook(dir.File("books/HOME.KBK"), 1));
    std::ofstream(dir.File("outside.NDX")) << "another program's file";
    std::ofstream(dir.File("books/notes.txt")) << "notes";
    const ValueCase& c = GetParam();
    writeDescriptorBytes(dir.File("books/HOME.KBK"), c.key, c.value);
    OpenedBook book(dir.File("books/HOME.KBK"));
    EXPECT_FALSE(book.ok()) << c.key << "=" << c.value;
    EXPECT_EQ(readFile(dir.File("outside.NDX")), "another program's file");
    EXPECT_EQ(readFile(dir.File("books/notes.txt")), "notes");
}

// "../books/HOME.DBF" leads back to the real table and is still refused: a value must be a plain
// file name, whatever it points at. "notes.txt" and "HOME.DBF" are plain names of files that exist
// but are no index names.
INSTANTIATE_TEST_SUITE_P(Cases, UnsafeValue,
                         ::testing::Values(ValueCase{"database", "../books/HOME.DBF"},
                                           ValueCase{"database", ""}, ValueCase{"database", "."},
                                           ValueCase{"payee", "../outside.NDX"},
                                           ValueCase{"payee", ""}, ValueCase{"date", ".."},
                                           ValueCase{"number", "notes.txt"},
                                           ValueCase{"number", "HOME.DBF"}));

TEST_F(Store, AbsoluteValuesAreRefused)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 1));
    // The value names the right index in the right directory; being a full path is the only thing
    // wrong with it.
    writeDescriptorBytes(path("HOME.KBK"), "payee", path("HOM1.NDX"));
    OpenedBook book(path("HOME.KBK"));
    EXPECT_FALSE(book.ok());
}

TEST_F(Store, CompanionsAreFoundWhateverTheirCase)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 5));
    // The descriptor still holds the names in capitals; only the files on disk change.
    std::filesystem::rename(path("HOME.DBF"), path("home.dbf"));
    std::filesystem::rename(path("HOM2.NDX"), path("hom2.ndx"));
    OpenedBook book(path("HOME.KBK"));
    ASSERT_TRUE(book.ok());
    // The same files with the same names: the store uses those it found and does not build a
    // second HOM2.NDX beside hom2.ndx. Capitals sort before small letters here.
    EXPECT_EQ(
        directoryEntries(dir.path()),
        (std::vector<std::string>{"HOM1.NDX", "HOM3.NDX", "HOME.KBK", "hom2.ndx", "home.dbf"}));
}

TEST_F(Store, TwoCaseVariantsAreAmbiguous)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 5));
    std::filesystem::copy_file(path("HOME.DBF"), path("home.dbf"));
    // With the exact name gone, home.dbf and Home.Dbf match equally well, and the open fails
    // instead of picking one. This needs a file system that tells the two apart.
    std::filesystem::rename(path("HOME.DBF"), path("Home.Dbf"));
    OpenedBook book(path("HOME.KBK"));
    EXPECT_FALSE(book.ok());
}

TEST_F(Store, DeletedOrDamagedIndexIsBuiltAgain)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 5));
    std::filesystem::remove(path("HOM1.NDX"));
    // Truncated and filled with plain text, the file exists but cannot be opened as an index,
    // while HOM1.NDX is missing altogether. Both ways must end in a rebuild.
    std::ofstream(path("HOM3.NDX"), std::ios::trunc) << "not an index";
    {
        // The block closes the book, so the dumps below read finished files.
        OpenedBook book(path("HOME.KBK"));
        ASSERT_TRUE(book.ok());
    }
    EXPECT_TRUE(fileExists(path("HOM1.NDX")));
    // One entry each, for the opening row: the rebuilt indexes are filled from the table, not just
    // created empty.
    EXPECT_EQ(tktest::Dump(path("HOM1.NDX")).size(), 1u);
    EXPECT_EQ(tktest::Dump(path("HOM3.NDX")).size(), 1u);
}

// An index that fails to open because it is in use is not damaged; building it again would write
// over a file another program is working with.
TEST_F(Store, IndexHeldByAnotherOpenerIsNotBuiltAgain)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 5));
    // Another table holds HOM1.NDX under the exclusive share mode.
    std::vector<FldDef> fields(1);
    // The other table has a PAYEE field of the same type and width, so that the payee index can be
    // opened on it.
    std::strcpy(fields[0].name, "PAYEE");
    fields[0].type = 'C';
    fields[0].width = 240;
    int16_t status = 0;
    DbfTable* other = DbfCreate(path("OTHER.DBF").c_str(), 1, fields.data(), &status);
    ASSERT_NE(other, nullptr);
    DbfClose(other);
    // DbfCreate takes no share mode, so the table is closed and opened again to hold its files
    // exclusively.
    other = DbfOpen(path("OTHER.DBF").c_str(), TK_OPEN_EXCLUSIVE, &status);
    ASSERT_NE(other, nullptr);
    ASSERT_GE(IndexOpen(other, path("HOM1.NDX").c_str(), TK_INDEX_NDX), 0);
    const std::string index = readFile(path("HOM1.NDX"));
    {
        OpenedBook book(path("HOME.KBK"));
        EXPECT_FALSE(book.ok());
    }
    // Compared while the other table still holds the index, before anything else can touch it.
    EXPECT_EQ(readFile(path("HOM1.NDX")), index);
    IndexCloseAll(other);
    DbfClose(other);
    // With the holder gone the same book opens, so the refusal came from the sharing alone and
    // left no damage.
    OpenedBook book(path("HOME.KBK"));
    EXPECT_TRUE(book.ok());
}

TEST_F(Store, TablePathIsTheOneOpened)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 5));
    OpenedBook book(path("HOME.KBK"));
    ASSERT_TRUE(book.ok());
    EXPECT_EQ(checkbook::tablePathOf(book.table()), path("HOME.DBF"));
    // No table gives an empty text instead of a failure.
    EXPECT_EQ(checkbook::tablePathOf(nullptr), "");
}

TEST_F(Store, FailedOpenAndCloseLeaveNoHandle)
{
    ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 5));
    OpenedBook book(path("HOME.KBK"));
    ASSERT_TRUE(book.ok());
    // close returns 1 on success and clears the table and the index slots in the book, where -1
    // stands for no index; a stale handle would otherwise look open.
    EXPECT_EQ(book.holder().close(book.book()), 1);
    EXPECT_EQ(book.table(), nullptr);
    EXPECT_EQ(book.book().payeeSlot, -1);
    EXPECT_EQ(book.book().numberSlot, -1);
    std::filesystem::remove(path("HOME.DBF"));
    // The book is used again after its close, this time without a table on disk. A failed open
    // must leave the same cleared state as a close.
    EXPECT_EQ(book.holder().openTable(book.book()), 0);
    EXPECT_EQ(book.table(), nullptr);
    EXPECT_EQ(book.book().dateSlot, -1);
}

// ---- add, void, remove, edit ---------------------------------------------------

class Transactions : public Store {
protected:
    // The base's SetUp runs first, since the scripted user must be in place before a book is made
    // and opened. Each test then starts with record 1, a cleared opening row of 100.
    void SetUp() override
    {
        Store::SetUp();
        ASSERT_TRUE(makeCheckbook(path("HOME.KBK"), 100));
        book = std::make_unique<OpenedBook>(path("HOME.KBK"));
        ASSERT_TRUE(book->ok());
    }
    // The book is closed while the scripted user is still installed and the directory still
    // exists.
    void TearDown() override
    {
        book.reset();
        Store::TearDown();
    }

    // Returns the new row's record number, or 0 when the add is refused; record numbers start at
    // 1, so 0 cannot be a row. It relies on addTransaction leaving the new row current.
    int32_t add(const TransactionRecord& record)
    {
        if (book->holder().addTransaction(record, book->table()) != 1) return 0;
        return DbfRecno(book->table());
    }
    // Moves the table to the record and leaves it there, so a call to this or amount() also
    // changes the row that later direct reads see.
    std::string text(int32_t record, const char* field)
    {
        DbfGo(book->table(), record);
        return checkbook::fieldText(book->table(), field);
    }
    double amount(int32_t record)
    {
        DbfGo(book->table(), record);
        return FldRefValue(book->table(), "AMT");
    }

    std::unique_ptr<OpenedBook> book;
};

TEST_F(Transactions, AddSignsTheAmountByMode)
{
    const int32_t deposit = add(transaction(kModeDeposit, "Salary", 25));
    const int32_t check = add(transaction(kModeCheck, "Grocer", 25, 1001, "03/15/2024", "food"));
    const int32_t withdrawal = add(transaction(kModeWithdraw, "Cash", 40.5));
    ASSERT_GT(deposit, 0);
    // AMT is right-aligned in nine characters: "25.00" has five, so four blanks come first. A
    // check stores the same amount as "-25.00" with three.
    EXPECT_EQ(text(deposit, "AMT"), "    25.00");
    EXPECT_EQ(text(check, "AMT"), "   -25.00");
    EXPECT_DOUBLE_EQ(amount(withdrawal), -40.5);
    EXPECT_EQ(text(check, "NUM"), "  1001");
    EXPECT_EQ(text(check, "MEMO"), "food");
    EXPECT_EQ(text(check, "CLEAR"), "");
    // fieldDate takes no record number and reads the current row.
    DbfGo(book->table(), check);
    EXPECT_EQ(checkbook::fieldDate(book->table(), "DATE"), "03/15/2024");
}

TEST_F(Transactions, AddRefusesWhatTheFieldsCannotHold)
{
    struct Case {
        const char* name;
        TransactionRecord record;
    } cases[] = {
        // AMT is N 9 2: nine characters, sign and point included.
        {"six digits of a check", transaction(kModeCheck, "Big", 100000)},
        {"seven digits of a deposit", transaction(kModeDeposit, "Big", 1000000)},
        {"a date that is none", transaction(kModeCheck, "Late", 1, 0, "13/45/2024")},
        // The engine would read "24" as the century: 2400-03-15.
        {"a two-digit year", transaction(kModeCheck, "Late", 1, 0, "03/15/24")},
        {"a three-digit year", transaction(kModeCheck, "Late", 1, 0, "03/15/202")},
        {"a one-digit month", transaction(kModeCheck, "Late", 1, 0, "3/15/2024")},
        {"a blank in the year", transaction(kModeCheck, "Late", 1, 0, "03/15/ 024")},
        {"other separators", transaction(kModeCheck, "Late", 1, 0, "03.15.2024")},
        {"no date", transaction(kModeCheck, "Late", 1, 0, "")},
        {"a payee over 240 bytes", transaction(kModeCheck, std::string(241, 'p'), 1)},
        {"a memo over 80 bytes",
         transaction(kModeCheck, "x", 1, 0, "03/15/2024", std::string(81, 'm'))},
        {"no mode", transaction(0, "x", 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(book->holder().addTransaction(c.record, book->table()), 0) << c.name;
        // The count stays at 1: a refused add must not leave a blank or half-filled row behind.
        EXPECT_EQ(DbfReccount(book->table()), 1) << c.name;
    }
    // The largest amounts that fit: 999999.99 has nine characters, and so has -99999.99 with its
    // sign, which is why a check may have one digit less. Record numbers 2 and 3 show that the
    // refused adds used none.
    EXPECT_EQ(add(transaction(kModeDeposit, "Fits", 999999.99)), 2);
    EXPECT_EQ(add(transaction(kModeCheck, "Fits", 99999.99)), 3);
}

TEST_F(Transactions, VoidKeepsThePayeeInTheMemo)
{
    const int32_t record = add(transaction(kModeCheck, "Grocer", 12.5, 7));
    // Each queued answer serves one message box, so a test queues as many as the questions it
    // expects.
    user.answers.push_back(IMessageBox::yes);
    // Voiding replaces the payee, moves the old one to the memo, sets the amount to zero and marks
    // the row cleared. The number stays, so a voided check is still accounted for.
    EXPECT_EQ(book->holder().voidOrRemove(record, book->table(), kCommandVoid), 1);
    EXPECT_EQ(text(record, "PAYEE"), "*VOID*");
    EXPECT_EQ(text(record, "MEMO"), "Grocer");
    EXPECT_EQ(text(record, "CLEAR"), "X");
    EXPECT_EQ(text(record, "NUM"), "     7");
    EXPECT_DOUBLE_EQ(amount(record), 0.0);
    ASSERT_EQ(IModalSeam::messageBoxes().size(), 1u);
    const IMessageBoxRecord& box = IModalSeam::messageBoxes()[0];
    EXPECT_EQ(box.text, "Are you sure you wish to void or delete this transaction?");
    // The second button, No, is the default, so that pressing Enter by mistake changes nothing.
    EXPECT_EQ(box.style, MB_YESNO | MB_DEFBUTTON2 | MB_WARNING | MB_MOVEABLE);
    // Now cleared: refused without a question.
    EXPECT_EQ(book->holder().voidOrRemove(record, book->table(), kCommandVoid), 0);
    EXPECT_EQ(book->holder().voidOrRemove(record, book->table(), kCommandRemove), 0);
    // Still the one box from the first void: the cleared mark is tested before the user is asked.
    EXPECT_EQ(IModalSeam::messageBoxes().size(), 1u);
}

TEST_F(Transactions, VoidCutsALongPayeeAtACharacterBoundary)
{
    // MEMO holds 80 bytes and PAYEE 240, so a long payee has to be cut. With 79 letters before a
    // two-byte character the cut falls back to 79; with 78 before a three-byte one it falls back
    // to 78; with 80 before it the cut is already at a boundary.
    struct Case {
        std::string payee;
        std::string memo;
    } cases[] = {
        {std::string(100, 'a'), std::string(80, 'a')},
        // "é" is two bytes: byte 80 would split it.
        {std::string(79, 'a') + "\xC3\xA9" + "tail", std::string(79, 'a')},
        {std::string(78, 'a') + "\xE2\x82\xAC" + "tail", std::string(78, 'a')},
        {std::string(80, 'a') + "\xC3\xA9", std::string(80, 'a')},
        // Latin-1 text is cut anywhere: each byte is a character.
        {std::string(79, 'a') + "\xE9\xE9" + "tail", std::string(79, 'a') + "\xE9"},
    };
    for (const Case& c : cases) {
        const int32_t record = add(transaction(kModeCheck, c.payee, 1));
        ASSERT_GT(record, 0);
        user.answers.push_back(IMessageBox::yes);
        EXPECT_EQ(book->holder().voidOrRemove(record, book->table(), kCommandVoid), 1);
        EXPECT_EQ(text(record, "MEMO"), c.memo);
    }
}

// Declining is not an error: the call returns 1 and the row stays as it was.
TEST_F(Transactions, NoAnswerChangesNothing)
{
    const int32_t record = add(transaction(kModeCheck, "Grocer", 12.5));
    user.answers.push_back(IMessageBox::no);
    EXPECT_EQ(book->holder().voidOrRemove(record, book->table(), kCommandRemove), 1);
    EXPECT_EQ(text(record, "PAYEE"), "Grocer");
    // DbfDeleted tests the current row, which text() on the line above has just selected.
    EXPECT_EQ(DbfDeleted(book->table()), 0);
}

TEST_F(Transactions, RemoveMarksTheRowAndKeepsIt)
{
    const int32_t record = add(transaction(kModeCheck, "Grocer", 12.5));
    user.answers.push_back(IMessageBox::yes);
    EXPECT_EQ(book->holder().voidOrRemove(record, book->table(), kCommandRemove), 1);
    DbfGo(book->table(), record);
    EXPECT_EQ(DbfDeleted(book->table()), 1);
    // The opening row and the marked one: removal sets the delete mark and does not shrink the
    // table, so record numbers stay valid.
    EXPECT_EQ(DbfReccount(book->table()), 2);
}

TEST_F(Transactions, VoidOrRemoveOfNoRecordFails)
{
    // Record 99 is past the end, 0 is below the first record, and the last call has no table. All
    // are refused before a question is shown.
    EXPECT_EQ(book->holder().voidOrRemove(99, book->table(), kCommandVoid), 0);
    EXPECT_EQ(book->holder().voidOrRemove(0, book->table(), kCommandRemove), 0);
    EXPECT_EQ(book->holder().voidOrRemove(1, nullptr, kCommandRemove), 0);
    EXPECT_TRUE(IModalSeam::messageBoxes().empty());
}

TEST_F(Transactions, EditKeepsTheKindAndNeverTheNumber)
{
    const int32_t deposit = add(transaction(kModeDeposit, "Salary", 25, 0));
    const int32_t check = add(transaction(kModeCheck, "Grocer", 10, 1001));
    // The number 555 is there to be ignored: both rows must keep the number they were added with.
    TransactionRecord change =
        transaction(kModeEdit, "Salary, March", 30, 555, "03/31/2024", "raise");
    // The mode says only that this is an edit, so the kind decides the sign: 30 is stored as 30.00
    // for a deposit and as -30.00 for a withdrawal.
    change.kind = kModeDeposit;
    EXPECT_EQ(book->holder().editTransaction(deposit, book->table(), change), 1);
    EXPECT_DOUBLE_EQ(amount(deposit), 30.0);
    EXPECT_EQ(text(deposit, "PAYEE"), "Salary, March");
    EXPECT_EQ(text(deposit, "MEMO"), "raise");
    EXPECT_EQ(text(deposit, "NUM"), "     0");
    change.kind = kModeWithdraw;
    EXPECT_EQ(book->holder().editTransaction(check, book->table(), change), 1);
    EXPECT_DOUBLE_EQ(amount(check), -30.0);
    EXPECT_EQ(text(check, "NUM"), "  1001");
    // The opening row is cleared.
    EXPECT_EQ(book->holder().editTransaction(1, book->table(), change), 0);
    // Refused because the row is cleared, and its amount is untouched.
    EXPECT_DOUBLE_EQ(amount(1), 100.0);
}

TEST_F(Transactions, EditRefusesADateWithoutFourYearDigits)
{
    const int32_t check = add(transaction(kModeCheck, "Grocer", 10, 1001, "03/15/2024"));
    // A year of two digits, a day that February does not have, and a month and day of one digit.
    for (const char* date : {"03/15/24", "02/30/2026", "3/1/2024"}) {
        TransactionRecord change = transaction(kModeEdit, "Changed", 30, 0, date);
        EXPECT_EQ(book->holder().editTransaction(check, book->table(), change), 0) << date;
        DbfGo(book->table(), check);
        EXPECT_EQ(checkbook::fieldDate(book->table(), "DATE"), "03/15/2024") << date;
        // The payee is checked along with the date: a refused edit must not write the fields that
        // would have been acceptable.
        EXPECT_EQ(text(check, "PAYEE"), "Grocer") << date;
    }
}

// ---- the register ---------------------------------------------------------------

class Register : public Transactions {
protected:
    // Loads the register into a new container and returns the text of its cells row by row, so two
    // calls share neither rows nor a running balance.
    std::vector<std::vector<std::string>> load()
    {
        ICnrCtl container(4099, IWindow::desktopWindow(), nullptr);
        checkbook::RegisterColumns columns;
        columns.addTo(container);
        // Set by loadRegister to the last row it added; it must stay null when there are no rows.
        TransactionObject* last = nullptr;
        checkbook::loadRegister(book->table(), container, last);
        std::vector<std::vector<std::string>> rows;
        for (unsigned long r = 0; r < container.objectCount(); ++r) {
            rows.emplace_back();
            for (unsigned long c = 0; c < checkbook::RegisterColumns::count; ++c)
                rows.back().push_back(container.cellText(r, c).str());
        }
        // Compared before the return, because the objects belong to a container that ends with
        // this function.
        EXPECT_EQ(last, rows.empty() ? nullptr : container.objectAt(rows.size() - 1));
        return rows;
    }
};

using Row = std::vector<std::string>;

TEST_F(Register, RowsFollowTheNumberIndexWithRunningBalances)
{
    // Added with the higher number first, so that the order of the rows can only come from the
    // index.
    add(transaction(kModeCheck, "Grocer", 12.5, 102, "03/16/2024"));
    add(transaction(kModeCheck, "Baker", 7.25, 101, "03/17/2024"));
    const std::string today = checkbook::fieldDate(book->table(), "DATE");
    auto rows = load();
    ASSERT_EQ(rows.size(), 3u);
    // The opening row carries the day the book was made, so the expected text is read from the
    // table and not written out.
    DbfGo(book->table(), 1);
    const std::string opened = checkbook::fieldDate(book->table(), "DATE");
    EXPECT_EQ(rows[0], (Row{"", opened, "!!Opening Balance", "", "100.00", "", "X", "100.00"}));
    // 100.00 - 7.25 = 92.75, then 92.75 - 12.50 = 80.25. Money going out is shown without a sign
    // in its own column.
    EXPECT_EQ(rows[1], (Row{"101", "03/17/2024", "Baker", "", "", "7.25", "", "92.75"}));
    EXPECT_EQ(rows[2], (Row{"102", "03/16/2024", "Grocer", "", "", "12.50", "", "80.25"}));
}

TEST_F(Register, BalanceIsSummedInCents)
{
    // In number order the opening 100.00 (no number) comes first, then 1 to 4: summed as
    // doubles, 100 + 0.2 - 0.3 - 100 + 0.1 ends at 5.7e-15, not 0.
    Checkbook& holder = book->holder();
    // Deposits and withdrawals get numbers here only to fix their order. In cents the sum runs
    // 10000, 10020, 9990, -10, 0.
    holder.addTransaction(transaction(kModeDeposit, "a", 0.20, 1), book->table());
    holder.addTransaction(transaction(kModeWithdraw, "b", 0.30, 2), book->table());
    holder.addTransaction(transaction(kModeWithdraw, "c", 100.0, 3), book->table());
    holder.addTransaction(transaction(kModeDeposit, "d", 0.10, 4), book->table());
    auto rows = load();
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> payees, balances;
    for (const Row& row : rows) {
        payees.push_back(row[2]);
        balances.push_back(row[7]);
    }
    EXPECT_EQ(payees, (std::vector<std::string>{"!!Opening Balance", "a", "b", "c", "d"}));
    // "-0.10" also checks that the sign is kept when the whole part is zero.
    EXPECT_EQ(balances, (std::vector<std::string>{"100.00", "100.20", "99.90", "-0.10", "0.00"}));
}

TEST_F(Register, OnlyRemovedRowsLoadNothing)
{
    // Another program removes every row, the cleared opening row included.
    ASSERT_EQ(DbfDelete(book->table(), 1), 0);
    EXPECT_TRUE(load().empty());
    // Slot -1 walks the table in record order without an index; the others walk the payee and date
    // indexes. Removed rows must be skipped on each way.
    for (int16_t slot : {int16_t(-1), book->book().payeeSlot, book->book().dateSlot}) {
        IndexSetCurrent(book->table(), slot);
        EXPECT_TRUE(load().empty()) << slot;
    }
}

TEST_F(Register, RemovedAndVoidedRowsShowAsTheyAre)
{
    const int32_t removed = add(transaction(kModeCheck, "Gone", 5, 1));
    const int32_t voided = add(transaction(kModeCheck, "Voided", 5, 2));
    // One answer for the remove and one for the void.
    user.answers = {IMessageBox::yes, IMessageBox::yes};
    book->holder().voidOrRemove(removed, book->table(), kCommandRemove);
    book->holder().voidOrRemove(voided, book->table(), kCommandVoid);
    auto rows = load();
    ASSERT_EQ(rows.size(), 2u);
    // The zero amount of a voided row is shown in the deposit column, as it is not negative. The
    // balance stays at 100.00, so neither the removed nor the voided check counts.
    EXPECT_EQ(rows[1], (Row{"2", "03/15/2024", "*VOID*", "Voided", "0.00", "", "X", "100.00"}));
}

TEST_F(Register, LegacyTextShowsThroughLatin1)
{
    // E9 alone is not valid UTF-8, so the text is read as Latin-1, where it is "é"; the cell
    // returns the same letter in UTF-8 as C3 A9.
    add(transaction(kModeCheck, "Caf\xE9", 1, 1));
    auto rows = load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][2], "Caf\xC3\xA9");
}

// ---- independent readers ----------------------------------------------------------

TEST_F(Transactions, IndependentReadersAgree)
{
    // The order of entry matches neither the payees, the dates nor the numbers, so each index has
    // to sort for itself.
    add(transaction(kModeCheck, "Zeta", 1, 300, "01/02/2024"));
    add(transaction(kModeCheck, "Alpha", 2, 100, "03/04/2024"));
    add(transaction(kModeDeposit, "Mid", 3, 200, "02/03/2024"));
    // Closes the table and its indexes, so that the readers below see complete files.
    book.reset();
    // Prints the field list on one line and then the payee, amount and cleared mark of each row.
    // The path is passed as an argument in single quotes.
    const std::string script =
        "/usr/bin/python3 -c \"import dbfread,sys; t=dbfread.DBF(sys.argv[1]);"
        " print([(f.name,f.type,f.length,f.decimal_count) for f in t.fields]);"
        " [print(r['PAYEE'], r['AMT'], r['CLEAR']) for r in t]\" '" +
        path("HOME.DBF") + "'";
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    // The exit status is not 0 if Python or its dbfread module is missing; the output read so far
    // goes into the message.
    ASSERT_EQ(pclose(pipe), 0) << out;
    // Rows come in record order, not index order. The blank at the end of a line is the separator
    // before an empty cleared mark.
    EXPECT_EQ(out,
              "[('NUM', 'N', 6, 0), ('DATE', 'D', 8, 0), ('PAYEE', 'C', 240, 0), "
              "('AMT', 'N', 9, 2), ('MEMO', 'C', 80, 0), ('CLEAR', 'C', 1, 0)]\n"
              "!!Opening Balance 100.0 X\nZeta -1.0 \nAlpha -2.0 \nMid 3.0 \n");
    using Entries = std::vector<std::pair<std::string, int32_t>>;
    // Each entry is a key with its record number, listed in key order.
    EXPECT_EQ(tktest::Dump(path("HOM1.NDX")),
              (Entries{{"!!Opening Balance", 1}, {"Alpha", 3}, {"Mid", 4}, {"Zeta", 2}}));
    const std::string today = checkbook::todayStored();
    // The date key is the stored date followed by the number in six characters. The opening row's
    // blank number counts as 0, and its date, the day of the run, sorts after the dates of 2024
    // used here.
    EXPECT_EQ(tktest::Dump(path("HOM2.NDX")), (Entries{{"20240102   300", 2},
                                                       {"20240203   200", 4},
                                                       {"20240304   100", 3},
                                                       {today + "     0", 1}}));
    // The same parts the other way round. Padding the number with blanks on the left makes the
    // order of the texts the order of the numbers; the opening row comes first with 0.
    EXPECT_EQ(tktest::Dump(path("HOM3.NDX")), (Entries{{"     0" + today, 1},
                                                       {"   10020240304", 3},
                                                       {"   20020240203", 4},
                                                       {"   30020240102", 2}}));
}

}  // namespace
