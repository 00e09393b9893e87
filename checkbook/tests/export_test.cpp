// The worksheet and text exports: their bytes, read back by our own reader of the
// published .WK1 layout, by gnumeric's ssconvert and by Python's csv module; the row
// limit; write failures; and outputs that are the checkbook's own files.
#include "export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <sstream>

#include "book_orders.h"
#include "register_view.h"
#include "support.h"
#include "xbase_dump.h"

namespace {

using namespace cbtest;
using checkbook::CellAddress;
using checkbook::ExportContext;
using checkbook::ExportRow;

// One record of a .WK1 file as the published layout describes it.
struct Wk1Record {
    uint16_t type;
    // The bytes after the four-byte header of type and length, so offsets into a body start at 0
    // with the record's own data.
    std::string body;
};

// Reads a little-endian 16-bit number; at + 1 must lie within the string. The uint8_t casts keep
// bytes from 0x80 up from being sign-extended: the bytes 40 9c give 0x9c40, which is 40000.
uint16_t le16(const std::string& bytes, std::size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

// Splits a worksheet into its records; an empty list when a record runs past the end.
std::vector<Wk1Record> wk1Records(const std::string& file)
{
    std::vector<Wk1Record> records;
    std::size_t at = 0;
    // The bound allows a record with an empty body to end exactly at the end of the file, as the
    // closing EOF record does. A heading with the header 0f 00 0d 00 has 13 bytes of body, so the
    // next record starts 17 bytes further on.
    while (at + 4 <= file.size()) {
        const uint16_t type = le16(file, at);
        const uint16_t length = le16(file, at + 2);
        if (at + 4 + length > file.size()) return {};
        records.push_back({type, file.substr(at + 4, length)});
        at += 4 + length;
    }
    // One to three bytes left over can't form a header, so they make the whole file count as
    // malformed too.
    if (at != file.size()) return {};
    return records;
}

// A cell's value as our reader sees it: the format byte and a label's text, an
// INTEGER's or a NUMBER's value.
struct Cell {
    // The record type is kept so that tests can tell an INTEGER cell from a NUMBER cell holding
    // the same value. A label leaves value at 0, and a number leaves text empty.
    uint16_t type;
    uint8_t format;
    std::string text;
    double value = 0;
};

using Sheet = std::map<std::pair<uint16_t, uint16_t>, Cell>;  // (row, column)

Sheet wk1Cells(const std::vector<Wk1Record>& records)
{
    Sheet cells;
    for (const Wk1Record& record : records) {
        // Records that aren't cells are skipped. In the three cell types the body starts with the
        // format byte, then the column at offset 1 and the row at offset 3, with the contents from
        // offset 5. The file puts the column first, while the map key puts the row first.
        if (record.type != 0x0D && record.type != 0x0E && record.type != 0x0F) continue;
        const std::string& body = record.body;
        Cell cell{record.type, uint8_t(body[0]), {}, 0};
        const uint16_t column = le16(body, 1);
        const uint16_t row = le16(body, 3);
        if (record.type == 0x0F) {
            EXPECT_EQ(body[5], '\'');
            EXPECT_EQ(body.back(), '\0');
            // Seven bytes aren't text: five of cell header, the leading quote and the closing
            // zero. The heading "Number" has a body of 13 bytes, which leaves 13 - 7 = 6
            // characters from offset 6.
            cell.text = body.substr(6, body.size() - 7);
        } else if (record.type == 0x0D) {
            EXPECT_EQ(body.size(), 7u);
            // The cast brings the sign back: the stored 0x8000 reads as -32768 and not as 32768.
            cell.value = int16_t(le16(body, 5));
        } else {
            EXPECT_EQ(body.size(), 13u);
            // The eight bytes are taken over as they stand, which relies on the machine's double
            // having the file's format and byte order. Copying also avoids an unaligned read at
            // offset 5.
            std::memcpy(&cell.value, body.data() + 5, 8);
        }
        // A second cell at the same place would replace the first without notice, so duplicates
        // show only in a count of the records.
        cells[{row, column}] = cell;
    }
    return cells;
}

std::string hex(const std::string& bytes)
{
    std::ostringstream out;
    for (char c : bytes) {
        static const char kDigits[] = "0123456789abcdef";
        // Without the casts, a byte such as 0xFF could be negative where char is signed, and would
        // index before the start of the digits.
        out << kDigits[uint8_t(c) >> 4] << kDigits[uint8_t(c) & 15];
    }
    return out.str();
}

// The table gets six records: the opening balance, a check, a deposit, a deleted check, a voided
// check and a withdrawal. Five of them are live, and the expected texts below depend on exactly
// these rows. The book stays open while exportTo() has the exporter work from the table's path.
class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        descriptor = dir.File("HOME.KBK");
        ASSERT_TRUE(makeCheckbook(descriptor, 100.0));
        book = std::make_unique<OpenedBook>(descriptor);
        ASSERT_TRUE(book->ok());
        table = book->table();
        // A fixed date for the opening row, so that the expected bytes are fixed.
        ASSERT_EQ(DbfGo(table, 1), 1);
        // The field takes the date as year, month and day without separators; the text and
        // worksheet exports show this one as 01/01/2024.
        ASSERT_EQ(FldRefReplace(table, "DATE", "20240101"), 0);
        ASSERT_EQ(DbfWriteRec(table, 1), 0);
        add(transaction(kModeCheck, "Grocer, Inc.", 45.1, 101, "03/15/2024", "weekly"));
        add(transaction(kModeDeposit, "Say \"hi\"", 250, 0, "03/16/2024", "a \"q\" b"));
        add(transaction(kModeCheck, "Removed", 10, 102, "03/16/2024"));
        // Deleting only marks the record, which keeps its number 4. The next transaction therefore
        // becomes record 5, the one voided below.
        EXPECT_EQ(DbfDelete(table, 4), 0);
        add(transaction(kModeCheck, "Voided payee", 5, 103, "03/17/2024"));
        voidRecord(5);
        add(transaction(kModeWithdraw, "ATM", 20, 0, "03/18/2024"));
        tablePath = checkbook::tablePathOf(table);
    }
    // Closes the book before the temporary directory goes away. The table pointer belongs to the
    // book and must not be used after this.
    void TearDown() override { book.reset(); }

    void add(const TransactionRecord& record)
    {
        // A failed ASSERT in a helper returns from the helper only; the test is marked as failed
        // but its caller goes on.
        ASSERT_EQ(book->holder().addTransaction(record, table), 1);
    }
    void voidRecord(int32_t record)
    {
        ASSERT_EQ(DbfGo(table, record), record);
        // The payee has to be read before the PAYEE field is overwritten, because it moves into
        // MEMO; a memo the record had is lost. The replacements act on the record chosen by
        // DbfGo() and are stored by the DbfWriteRec() at the end.
        const std::string payee = checkbook::fieldText(table, "PAYEE");
        const double zero = 0;
        ASSERT_EQ(FldRefReplace(table, "MEMO", payee.c_str()), 0);
        ASSERT_EQ(FldRefReplace(table, "PAYEE", "*VOID*"), 0);
        ASSERT_EQ(FldRefReplace(table, "CLEAR", "X"), 0);
        ASSERT_EQ(FldRefReplaceNum(table, "AMT", &zero), 0);
        ASSERT_EQ(DbfWriteRec(table, record), 0);
    }
    int exportTo(int (*exporter)(ExportContext&), const std::string& output)
    {
        // Each export gets a context of its own, with no files named through protect(). The result
        // is the exporter's: 1 when the file was written, 0 when it failed or was refused.
        ExportContext context(tablePath, output);
        return exporter(context);
    }

    TempDir dir;
    std::string descriptor;
    std::string tablePath;
    std::unique_ptr<OpenedBook> book;
    DbfTable* table = nullptr;
};

// Every field is quoted, numbers included, a quote inside a field is doubled, and lines end in CR
// LF. Checks and withdrawals come out negative. The deleted record has no line, and the voided one
// has the amount 0.00 and its old payee as the memo.
const char kGoldenText[] =
    "\"Number\",\"Date\",\"Payee\",\"Amount\",\"Memo\",\"Cleared\"\r\n"
    "\"0\",\"01/01/2024\",\"!!Opening Balance\",\"100.00\",\"\",\"X\"\r\n"
    "\"101\",\"03/15/2024\",\"Grocer, Inc.\",\"-45.10\",\"weekly\",\"\"\r\n"
    "\"0\",\"03/16/2024\",\"Say \"\"hi\"\"\",\"250.00\",\"a \"\"q\"\" b\",\"\"\r\n"
    "\"103\",\"03/17/2024\",\"*VOID*\",\"0.00\",\"Voided payee\",\"X\"\r\n"
    "\"0\",\"03/18/2024\",\"ATM\",\"-20.00\",\"\",\"\"\r\n";

// The rows as the independent readers give them, fields joined by '|'.
const char kReadBackRows[] =
    "Number|Date|Payee|Amount|Memo|Cleared\n"
    "0|01/01/2024|!!Opening Balance|100.00||X\n"
    "101|03/15/2024|Grocer, Inc.|-45.10|weekly|\n"
    "0|03/16/2024|Say \"hi\"|250.00|a \"q\" b|\n"
    "103|03/17/2024|*VOID*|0.00|Voided payee|X\n"
    "0|03/18/2024|ATM|-20.00||\n";

TEST_F(Export, TextIsByteExactAndReadsBackWithPythonCsv)
{
    const std::string output = dir.File("out.txt");
    ASSERT_EQ(exportTo(checkbook::exportText, output), 1);
    EXPECT_EQ(readFile(output), kGoldenText);
    // Opening with newline="" hands the CR LF pairs to the csv module unchanged, so it is the
    // reader that recognises the line ends.
    const std::string rows = runTool(
        "/usr/bin/python3 -c 'import csv,sys\n"
        "for r in csv.reader(open(sys.argv[1], newline=\"\")): print(\"|\".join(r))' " +
        output);
    EXPECT_EQ(rows, kReadBackRows);
}

TEST_F(Export, TextAmountsIgnoreTheProgramLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied at once, because a later setlocale() call may overwrite the string that
    // the pointer refers to.
    const std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
    const std::string output = dir.File("out.txt");
    const int done = exportTo(checkbook::exportText, output);
    // The locale is restored before the first assertion, since a failed ASSERT leaves the test and
    // would leave the German locale, with its decimal comma, to the tests after it.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_EQ(done, 1);
    EXPECT_EQ(readFile(output), kGoldenText);
}

TEST_F(Export, TextRowsOfEveryKind)
{
    // The amounts test the rounding to two decimals: 0.005 as a double lies slightly above its
    // decimal value and gives 0.01, and -1234567.891 gives -1234567.89. A payee of one quote
    // becomes four: two for the doubled character and two around the field.
    const struct {
        ExportRow row;
        const char* line;
    } cases[] = {
        {{-5, "12/31/1999", "Refund", 0.005, "", ""},
         "\"-5\",\"12/31/1999\",\"Refund\",\"0.01\",\"\",\"\"\r\n"},
        {{999999, "", "\"", -1234567.891, "\"\"", "X"},
         "\"999999\",\"\",\"\"\"\",\"-1234567.89\",\"\"\"\"\"\",\"X\"\r\n"},
        {{0, "01/02/2003", "a,b", 1e9, "line", "X"},
         "\"0\",\"01/02/2003\",\"a,b\",\"1000000000.00\",\"line\",\"X\"\r\n"},
    };
    for (const auto& c : cases) {
        const std::string output = dir.File("row.txt");
        ExportContext context(tablePath, output);
        ASSERT_TRUE(context.stream.open(output));
        // Calling the row writer directly leaves out the heading line, so the file holds just this
        // row. It is read only after commit().
        checkbook::writeTextRow(context, c.row);
        ASSERT_TRUE(context.stream.commit());
        EXPECT_EQ(readFile(output), c.line);
    }
}

TEST_F(Export, WorksheetRecordsFollowThePublishedLayout)
{
    const std::string output = dir.File("out.wk1");
    ASSERT_EQ(exportTo(checkbook::exportWk1, output), 1);
    const std::string file = readFile(output);
    // BOF, RANGE of 6 records (the removed one included), the column list, CALCMODE.
    std::string header =
        "000002000604"
        "06000800"
        "000000000b000600";
    // Type 0x96 with a length of 0x42, or 66 bytes: eleven columns of six bytes each, which the
    // loop adds. The brace list in the loop builds the string byte by byte, so the zero bytes stay
    // in it.
    header += "96004200";
    for (int column = 1; column <= 11; ++column)
        header += hex(std::string{char(column), 0, 1, 0, 6, 0});
    header += "02000100ff";
    // The header is kept as hex digits, two to a byte, so half its length is the number of file
    // bytes to compare: 93 here.
    EXPECT_EQ(hex(file.substr(0, header.size() / 2)), header);
    // The first heading, byte for byte: LABEL, length 6 + 7, column 0, row 0, 'Number'.
    EXPECT_EQ(hex(file.substr(header.size() / 2, 17)), "0f000d00ff00000000274e756d62657200");

    const std::vector<Wk1Record> records = wk1Records(file);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().type, 0x0001);
    EXPECT_EQ(records.back().body, "");
    // 4 header records, 6 headings, 5 rows of 6 cells, EOF.
    EXPECT_EQ(records.size(), 4u + 6u + 5u * 6u + 1u);
    const Sheet cells = wk1Cells(records);
    const std::vector<std::string> headings = {"Number", "Date", "Payee", "Amount", "Memo"};
    for (uint16_t column = 0; column < headings.size(); ++column)
        EXPECT_EQ(cells.at({0, column}).text, headings[column]);
    // "Cleared" stands apart in column 10, away from the headings in columns 0 to 4, which is why
    // the loop doesn't cover it.
    EXPECT_EQ(cells.at({0, 10}).text, "Cleared");
    const struct {
        double number;
        const char* date;
        const char* payee;
        double amount;
        const char* memo;
        const char* clear;
    } rows[] = {{0, "01/01/2024", "!!Opening Balance", 100, "", "X"},
                {101, "03/15/2024", "Grocer, Inc.", -45.1, "weekly", ""},
                {0, "03/16/2024", "Say \"hi\"", 250, "a \"q\" b", ""},
                {103, "03/17/2024", "*VOID*", 0, "Voided payee", "X"},
                {0, "03/18/2024", "ATM", -20, "", ""}};
    // Rows are numbered by live records, without a gap for the deleted one: the voided check is
    // record 5 but stands in row 4.
    uint16_t r = 1;
    for (const auto& row : rows) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cells.at({r, 0}).type, 0x0D);
        EXPECT_EQ(cells.at({r, 0}).format, 0xFF);
        EXPECT_EQ(cells.at({r, 0}).value, row.number);
        EXPECT_EQ(cells.at({r, 1}).text, row.date);
        EXPECT_EQ(cells.at({r, 2}).text, row.payee);
        EXPECT_EQ(cells.at({r, 3}).type, 0x0E);
        EXPECT_EQ(cells.at({r, 3}).format, 0xA2);
        EXPECT_DOUBLE_EQ(cells.at({r, 3}).value, row.amount);
        EXPECT_EQ(cells.at({r, 4}).text, row.memo);
        EXPECT_EQ(cells.at({r, 10}).text, row.clear);
        ++r;
    }
    // Row 6 has no cell, although the RANGE record, which counts the deleted record, reaches that
    // far.
    EXPECT_EQ(cells.count({6, 0}), 0u);
}

TEST_F(Export, WorksheetReadsBackWithSsconvert)
{
    if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ssconvert";
    // 40000 doesn't fit a signed 16-bit INTEGER cell, so this row checks that the outside reader
    // also understands a check number stored as a NUMBER cell.
    add(transaction(kModeCheck, "Big number", 1, 40000, "03/19/2024"));
    const std::string output = dir.File("out.wk1");
    ASSERT_EQ(exportTo(checkbook::exportWk1, output), 1);
    const std::string csv = dir.File("out.csv");
    runTool("HOME=" + dir.path() + " ssconvert " + output + " " + csv + " 2>&1");
    // The script formats amounts to two decimals, as the converter may write -45.1 for -45.10, and
    // leaves the heading as it is. It drops the unused columns 5 to 9, so the result can be
    // compared with kReadBackRows.
    const std::string rows = runTool(
        "/usr/bin/python3 -c 'import csv,sys\n"
        "for r in csv.reader(open(sys.argv[1], newline=\"\")):\n"
        "  r[3] = r[3] if r[0] == \"Number\" else \"%.2f\" % float(r[3])\n"
        "  print(\"|\".join(r[:5] + r[10:]))' " +
        csv);
    EXPECT_EQ(rows, std::string(kReadBackRows) + "40000|03/19/2024|Big number|-1.00||\n");
}

TEST_F(Export, WorksheetLabelsAreInCodePage850)
{
    const struct {
        std::string payee;  // as stored
        std::string label;  // the label's bytes
    } cases[] = {
        {"Caf\xC3\xA9 M\xC3\xBCller", "Caf\x82 M\x81ller"},
        {"Caf\xE9 \xA3 5", "Caf\x82 \x9C 5"},  // legacy Latin-1 text
        {"\xC3\x87"
         "a \xE2\x96\x91 \xC2\xA0",
         "\x80"
         "a \xB0 \xFF"},
        // Characters the code page lacks: one stand-in each.
        {"5 \xE2\x82\xAC, \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", "5 ?, ?? ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Record 2 is rewritten for each case. No deleted record comes before it, so it is also
        // row 2 of the sheet, and the payee is in column 2.
        ASSERT_EQ(DbfGo(table, 2), 2);
        ASSERT_EQ(FldRefReplace(table, "PAYEE", c.payee.c_str()), 0);
        ASSERT_EQ(DbfWriteRec(table, 2), 0);
        const std::string output = dir.File("labels.wk1");
        ASSERT_EQ(exportTo(checkbook::exportWk1, output), 1);
        const Sheet cells = wk1Cells(wk1Records(readFile(output)));
        EXPECT_EQ(cells.at({2, 2}).text, c.label);
    }
}

TEST_F(Export, WorksheetLabelsReadBackWithSsconvertInTheirCharacters)
{
    if (std::system("command -v ssconvert >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ssconvert";
    add(transaction(kModeCheck, "Caf\xC3\xA9 M\xC3\xBCller", 1, 7, "03/19/2024",
                    "\xC3\x85se \xC2\xBD"));
    const std::string output = dir.File("out.wk1");
    ASSERT_EQ(exportTo(checkbook::exportWk1, output), 1);
    const std::string csv = dir.File("out.csv");
    runTool("HOME=" + dir.path() + " ssconvert " + output + " " + csv + " 2>&1");
    // The amount is a plain -1 because nothing reformats it here. The six commas after the memo
    // lead to columns 5 to 10, which are all empty in this row, the cleared mark included.
    EXPECT_EQ(runTool("tail -n 1 " + csv),
              "7,03/19/2024,\"Caf\xC3\xA9 M\xC3\xBCller\",-1,\"\xC3\x85se \xC2\xBD\",,,,,,\n");
}

TEST_F(Export, CheckNumbersBeyondSixteenBitsBecomeNumberCells)
{
    // The pairs sit on both sides of the signed 16-bit limits: 32767 and -32768 are still INTEGER
    // cells, while 32768 and -32769 become NUMBER cells with the same value.
    const struct {
        int32_t number;
        uint16_t type;
    } cases[] = {{32767, 0x0D},  {-32768, 0x0D}, {32768, 0x0E}, {40000, 0x0E},
                 {-32769, 0x0E}, {999999, 0x0E}, {-99999, 0x0E}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string output = dir.File("row.wk1");
        ExportContext context(tablePath, output);
        ASSERT_TRUE(context.stream.open(output));
        // The row is set by hand because the writer is called without the rest of the export; it
        // puts the number at row 1, column 0, where the test looks for it. The file has no header
        // records, which wk1Records() doesn't require.
        context.row = 1;
        ExportRow row;
        row.number = c.number;
        checkbook::writeWk1Row(context, row);
        ASSERT_TRUE(context.stream.commit());
        const Sheet cells = wk1Cells(wk1Records(readFile(output)));
        EXPECT_EQ(cells.at({1, 0}).type, c.type);
        EXPECT_EQ(cells.at({1, 0}).value, double(c.number));
    }
}

// A table of `count` records in a directory of its own.
std::string tableOf(const TempDir& dir, int32_t count)
{
    const std::string path = dir.File("MANY.DBF");
    std::vector<FldDef> fields(6);
    const struct {
        const char* name;
        char type;
        int16_t width, decimals;
    } specs[] = {{"NUM", 'N', 6, 0}, {"DATE", 'D', 8, 0},  {"PAYEE", 'C', 240, 0},
                 {"AMT", 'N', 9, 2}, {"MEMO", 'C', 80, 0}, {"CLEAR", 'C', 1, 0}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::strncpy(fields[i].name, specs[i].name, sizeof fields[i].name - 1);
        fields[i].type = specs[i].type;
        fields[i].width = specs[i].width;
        fields[i].decimals = specs[i].decimals;
    }
    int16_t status = 0;
    DbfTable* table = DbfCreate(path.c_str(), int16_t(fields.size()), fields.data(), &status);
    EXPECT_EQ(status, 0);
    for (int32_t i = 1; i <= count; ++i) {
        // The record's own number goes into NUM and AMT, so a cell shows which record it came
        // from.
        const double number = i;
        FldRefReplaceNum(table, "NUM", &number);
        FldRefReplaceNum(table, "AMT", &number);
        FldRefReplace(table, "PAYEE", "Payee");
        // Record number 0 appends a new record, so the loop ends with exactly count records.
        EXPECT_EQ(DbfWriteRec(table, 0), 0);
    }
    // The table is closed before its path is handed out, so that the exporter opens a finished
    // file.
    DbfClose(table);
    return path;
}

TEST(ExportLimit, WorksheetTakes8191RecordsAndRefuses8192WithoutAFile)
{
    TempDir dir;
    const std::string table = tableOf(dir, checkbook::kWk1MaxRows);
    const std::string output = dir.File("out.wk1");
    {
        ExportContext context(table, output);
        ASSERT_EQ(checkbook::exportWk1(context), 1);
    }
    const Sheet cells = wk1Cells(wk1Records(readFile(output)));
    // The heading takes row 0, so record 8191 stands in row 8191 and the sheet has 8192 rows in
    // all.
    EXPECT_EQ(cells.at({8191, 0}).value, 8191);
    EXPECT_EQ(cells.at({8191, 3}).value, 8191);
    // The first output is removed so that a file left behind by the refused export would show up
    // in the directory listing.
    std::filesystem::remove(output);

    DbfTable* handle = DbfUse(table.c_str());
    ASSERT_NE(handle, nullptr);
    // One more appended record makes 8192, the first count that is refused.
    ASSERT_EQ(DbfWriteRec(handle, 0), 0);
    DbfClose(handle);
    const std::vector<std::string> before = directoryEntries(dir.path());
    ExportContext context(table, output);
    EXPECT_EQ(checkbook::exportWk1(context), 0);
    EXPECT_EQ(directoryEntries(dir.path()), before);
}

// Runs an export in a child whose files may not grow beyond `limit` bytes; the
// exporter's result as the child's exit status.
int exportUnderSizeLimit(int (*exporter)(ExportContext&), const std::string& table,
                         const std::string& output, rlim_t limit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // Ignoring the signal turns a write beyond the limit into an ordinary write error, which
        // the exporter can report; by default the signal would end the process. The limit is set
        // in the child only, so the test program can go on writing.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ExportContext context(table, output);
        ::_exit(exporter(context));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives -1, which keeps a crash apart from the 0 of a reported
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Export, AFailedWriteReportsFailureAndLeavesNoFile)
{
    for (auto exporter : {checkbook::exportText, checkbook::exportWk1}) {
        const std::string output = dir.File("out.exp");
        const std::vector<std::string> before = directoryEntries(dir.path());
        // 100 bytes are too few for both formats: the first two text lines take 105 bytes, and the
        // worksheet header with its first heading takes 93 + 17 = 110.
        EXPECT_EQ(exportUnderSizeLimit(exporter, tablePath, output, 100), 0);
        EXPECT_EQ(directoryEntries(dir.path()), before);
        // An existing file stays as it was.
        {
            // The unnamed stream closes at the end of the statement, so the text is in the file
            // before the child starts.
            std::ofstream(output, std::ios::binary) << "earlier";
        }
        EXPECT_EQ(exportUnderSizeLimit(exporter, tablePath, output, 100), 0);
        EXPECT_EQ(readFile(output), "earlier");
        std::filesystem::remove(output);
    }
}

TEST_F(Export, AnOutputDirectoryThatCannotBeWrittenFails)
{
    EXPECT_EQ(exportTo(checkbook::exportText, dir.File("missing/out.txt")), 0);
    EXPECT_EQ(exportTo(checkbook::exportWk1, dir.File("missing/out.wk1")), 0);
    // Here the output path names the directory itself, not a file in it.
    EXPECT_EQ(exportTo(checkbook::exportText, dir.path() + "/"), 0);
}

TEST_F(Export, TheCheckbooksOwnFilesAreRefusedAndUnchanged)
{
    const std::string index = dir.File("HOM1.NDX");
    const std::string link = dir.File("link.txt");
    ASSERT_EQ(::symlink(tablePath.c_str(), link.c_str()), 0);
    // The table is known to the context from its constructor, while the descriptor and the index
    // have to be named through protect() before the exporter runs. The link has a different name
    // but leads to the table, so comparing names alone wouldn't refuse it.
    for (const std::string& own : {tablePath, descriptor, index, link}) {
        for (auto exporter : {checkbook::exportText, checkbook::exportWk1}) {
            SCOPED_TRACE(own);
            const std::vector<std::string> before = directoryEntries(dir.path());
            const std::string bytes = readFile(own);
            ExportContext context(tablePath, own);
            context.protect(descriptor);
            context.protect(index);
            EXPECT_EQ(exporter(context), 0);
            EXPECT_EQ(readFile(own), bytes);
            EXPECT_EQ(directoryEntries(dir.path()), before);
        }
    }
}

TEST_F(Export, ASecondHandleLeavesTheRegistersOrderAndPosition)
{
    // The payee order and record 3 are set on the register's own handle. An export that moved this
    // handle, or switched its index to read the rows, would change one of the two values checked
    // afterwards.
    ASSERT_EQ(IndexSetCurrent(table, book->book().payeeSlot), 0);
    ASSERT_EQ(DbfGo(table, 3), 3);
    ASSERT_EQ(exportTo(checkbook::exportText, dir.File("out.txt")), 1);
    EXPECT_EQ(IndexGetCurrent(table), book->book().payeeSlot);
    EXPECT_EQ(DbfRecno(table), 3);
}

// The live rows of a table as Perl's XBase reads them, one line each.
std::string xbaseRows(const std::string& path)
{
    // The first value of a record is its deleted flag, so the fields are values 1 to 6. Error
    // output is merged in, which makes a failed read visible in the comparison.
    return runTool(
        "/usr/bin/perl -MXBase -e '$t = XBase->new($ARGV[0]) or die XBase->errstr;"
        " for $i (0 .. $t->last_record) { @r = $t->get_record($i); next if $r[0];"
        " print join(\"|\", @r[1 .. 6]), \"\\n\" }' " +
        path + " 2>&1");
}

TEST_F(Export, TableReadsBackWithDbfreadAndXBaseAndASecondExportAppends)
{
    const std::string output = dir.File("copy.dbf");
    ASSERT_EQ(exportTo(checkbook::exportDbf, output), 1);
    // The table copy keeps the opening row's number blank, where the text and worksheet exports
    // show 0. Dates stay in their stored form.
    const std::string rows =
        "|20240101|!!Opening Balance|100||X\n"
        "101|20240315|Grocer, Inc.|-45.1|weekly|\n"
        "0|20240316|Say \"hi\"|250|a \"q\" b|\n"
        "103|20240317|*VOID*|0|Voided payee|X\n"
        "0|20240318|ATM|-20||\n";
    EXPECT_EQ(xbaseRows(output), rows);
    // A second reader checks the field layout, the row count and the total: 100 - 45.1 + 250 + 0 -
    // 20 = 284.9.
    EXPECT_EQ(runTool("/usr/bin/python3 -c 'import dbfread,sys\n"
                      "t = dbfread.DBF(sys.argv[1])\n"
                      "print([f.name + f.type + str(f.length) for f in t.fields])\n"
                      "print(len(list(t)), sum(r[\"AMT\"] for r in t))' " +
                      output),
              "['NUMN6', 'DATED8', 'PAYEEC240', 'AMTN9', 'MEMOC80', 'CLEARC1']\n5 284.9\n");
    // The file dialog's replace answer means append for a table.
    ASSERT_EQ(exportTo(checkbook::exportDbf, output), 1);
    EXPECT_EQ(xbaseRows(output), rows + rows);
}

TEST_F(Export, TableExportOntoAnotherCheckbookKeepsItsIndexesInStep)
{
    // Six payees: the target's own opening balance and the five live rows appended to it. The same
    // list is expected four times, so an index that missed the new rows would give a different
    // one.
    const std::vector<std::string> payees = {
        "!!Opening Balance", "!!Opening Balance", "*VOID*", "ATM", "Grocer, Inc.", "Say \"hi\""};
    const struct {
        const char* chosen;
        const char* renamed;  // an index file found in another case
    } cases[] = {{"OTHER.DBF", nullptr}, {"other.dbf", "OTHE2.NDX"}, {"OTHER", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // A new directory for each case keeps the rows appended in one round out of the next.
        TempDir other;
        ASSERT_TRUE(makeCheckbook(other.File("OTHER.KBK"), 7.0));
        if (c.renamed) std::filesystem::rename(other.File(c.renamed), other.File("othe2.ndx"));
        ASSERT_EQ(exportTo(checkbook::exportDbf, other.File(c.chosen)), 1);
        EXPECT_EQ(payeesInEachOrder(other.File("OTHER.KBK")),
                  std::vector<std::vector<std::string>>(4, payees));
        if (tktest::HaveXBase()) {
            EXPECT_EQ(tktest::Dump(other.File("OTHE1.NDX")).size(), payees.size());
        }
    }
}

TEST_F(Export, TableExportOntoACheckbookWhoseIndexCannotOpenIsRefused)
{
    ASSERT_TRUE(makeCheckbook(dir.File("OTHER.KBK"), 7.0));
    // One damaged index is enough for a refusal, and it has to come before the first row is
    // appended, as the table's bytes must stay the same.
    std::ofstream(dir.File("OTHE3.NDX"), std::ios::trunc) << "not an index";
    const std::string bytes = readFile(dir.File("OTHER.DBF"));
    EXPECT_EQ(exportTo(checkbook::exportDbf, dir.File("OTHER.DBF")), 0);
    EXPECT_EQ(readFile(dir.File("OTHER.DBF")), bytes);
}

TEST_F(Export, TableExportOntoTheCheckbooksOwnFilesIsRefused)
{
    for (const std::string& own :
         {tablePath, descriptor, dir.File("HOM2.NDX"), dir.File("home.dbf")}) {
        SCOPED_TRACE(own);
        const std::vector<std::string> before = directoryEntries(dir.path());
        // Where file names are case-sensitive, home.dbf doesn't exist, so the real table is read
        // in its place. The export must still refuse that spelling, and the directory listing
        // shows that no second table was created.
        const std::string bytes = readFile(own == dir.File("home.dbf") ? tablePath : own);
        ExportContext context(tablePath, own);
        context.protect(descriptor);
        context.protect(dir.File("HOM2.NDX"));
        EXPECT_EQ(checkbook::exportDbf(context), 0);
        EXPECT_EQ(readFile(own == dir.File("home.dbf") ? tablePath : own), bytes);
        EXPECT_EQ(directoryEntries(dir.path()), before);
    }
}

}  // namespace
