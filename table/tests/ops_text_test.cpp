// SDF and delimited text: the lines the copies write and the appends read, byte for
// byte, and round trips through files cross-checked with Python's csv module.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "ops/text_format.h"
#include "ops_fixture.h"

namespace {

using opstest::Row;
using opstest::TempDir;
using tk::ops::TextField;
using tk::ops::TextLayout;

// C(5), M, C(5): a memo field in the middle, as the text formats see it.
TextLayout MemoInTheMiddle()
{
    // Each entry is type, width, decimals and offset. Offset 0 is the deletion flag, so the fields
    // start at 1, 6 and 16 and the record is 1 + 5 + 10 + 5 = 21 bytes.
    TextLayout layout;
    layout.fields = {{'C', 5, 0, 1}, {'M', 10, 0, 6}, {'C', 5, 0, 16}};
    layout.recordLength = 21;
    return layout;
}

// NAME C(5), AMT N(6,2), DAY D, OK L.
std::vector<FldDef> Mixed()
{
    return {opstest::Field("NAME", 'C', 5), opstest::Field("AMT", 'N', 6, 2),
            opstest::Field("DAY", 'D', 8), opstest::Field("OK", 'L', 1)};
}

// Shorter than its column on purpose: NAME is five wide, so "AB" has to come out padded as "AB
// ".
const Row kMixedRow{{"AB", " 12.50", "20240315", "Y"}};

// Type 1 is SDF and 2 is delimited. A null delimiter and an empty one are different requests: null
// means the double quote, "" means no delimiter at all.
struct CopyCase {
    int32_t type;
    const char* delimiter;
    const char* expected;
};

TEST(TextCopy, WritesTheLinesOfEachFormat)
{
    // SDF puts the values side by side at full width, 5 + 6 + 8 + 1 = 20 characters before the
    // line end. The delimited lines keep the padding too, even with "" as delimiter. Five bars are
    // asked for in the fourth case but four are written, so a delimiter is cut to four characters.
    const CopyCase cases[] = {
        {1, nullptr, "AB    12.5020240315Y\r\n"},
        {2, "|", "|AB   |,| 12.50|,|20240315|,|Y|\r\n"},
        {2, nullptr, "\"AB   \",\" 12.50\",\"20240315\",\"Y\"\r\n"},
        {2, "|||||", "||||AB   ||||,|||| 12.50||||,||||20240315||||,||||Y||||\r\n"},
        {2, "", "AB   , 12.50,20240315,Y\r\n"},
    };
    TempDir dir;
    DbfTable* t = opstest::MakeTable(dir / "MIXED.DBF", Mixed(), {kMixedRow});
    ASSERT_NE(t, nullptr);
    for (const CopyCase& c : cases) {
        // The cases share one output name, so each copy must replace the file of the one before;
        // anything left over would break the exact comparison.
        const std::string out = dir / "out.txt";
        EXPECT_EQ(DbfCopyTo(t, out.c_str(), c.type, c.delimiter), 1);
        EXPECT_EQ(opstest::Text(out), c.expected)
            << c.type << " " << (c.delimiter ? c.delimiter : "null");
    }
    DbfClose(t);
}

TEST(TextLines, LeaveMemoFieldsOut)
{
    const TextLayout layout = MemoInTheMiddle();
    // A blank deletion flag, ABCDE, ten digits in the memo field and VWXYZ. The digits must not
    // show up in either text format.
    const std::string record = " ABCDE0000000012VWXYZ";
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.data());
    std::string sdf, delimited, memoOnly;
    tk::ops::AppendSdfLine(layout, bytes, sdf);
    tk::ops::AppendDelimitedLine(layout, "\"", bytes, delimited);
    EXPECT_EQ(sdf, "ABCDEVWXYZ\r\n");
    EXPECT_EQ(delimited, "\"ABCDE\",\"VWXYZ\"\r\n");
    // With the memo as the only field nothing is left to write, yet the record still yields a
    // line: a bare line end, without delimiters or commas.
    TextLayout memos;
    memos.fields = {{'M', 10, 0, 1}};
    memos.recordLength = 11;
    tk::ops::AppendDelimitedLine(memos, "\"", bytes, memoOnly);
    EXPECT_EQ(memoOnly, "\r\n");

    // Reading skips the memo field as writing did: the third field comes back.
    std::string back(21, ' ');
    // VWXYZ stands at column 5 of the line but belongs at offset 16 of the record. A reader that
    // counted the memo's ten columns would look for it past the end of the line.
    tk::ops::ParseSdfLine(layout, "ABCDEVWXYZ", reinterpret_cast<uint8_t*>(back.data()));
    EXPECT_EQ(back, " ABCDE          VWXYZ");
    // Blanked again, so that the delimited parse cannot pass on what the SDF parse left behind.
    back.assign(21, ' ');
    tk::ops::ParseDelimitedLine(layout, "\"", "\"ABCDE\",\"VWXYZ\"",
                                reinterpret_cast<uint8_t*>(back.data()));
    EXPECT_EQ(back, " ABCDE          VWXYZ");
}

TEST(TextLines, DoubleAnEmbeddedDelimiter)
{
    TextLayout layout;
    // The value A"B,C" fills its six bytes exactly and holds both characters that matter to the
    // format, the delimiter and the comma.
    layout.fields = {{'C', 6, 0, 1}, {'C', 3, 0, 7}};
    layout.recordLength = 10;
    const std::string record = " A\"B,C\"XY ";
    std::string line;
    tk::ops::AppendDelimitedLine(layout, "\"", reinterpret_cast<const uint8_t*>(record.data()),
                                 line);
    // The comma stays as it is because it lies between delimiters. The value ends in a quote,
    // which is doubled and then followed by the closing one, hence three in a row.
    EXPECT_EQ(line, "\"A\"\"B,C\"\"\",\"XY \"\r\n");
    std::string back(10, ' ');
    // The parser takes a line without its end, so LineContent comes between writing and reading
    // back.
    tk::ops::ParseDelimitedLine(layout, "\"", tk::ops::LineContent(line),
                                reinterpret_cast<uint8_t*>(back.data()));
    EXPECT_EQ(back, record);
}

struct ParseCase {
    const char* delimiter;
    const char* line;
    const char* first;   // C(3)
    const char* second;  // C(3)
    const char* number;  // N(6,2), as stored
};

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count, which makes the string constructor throw.
std::string Padded(const std::string& text, size_t width)
{
    return text + std::string(width - text.size(), ' ');
}

TEST(TextLines, ReadDelimitedValues)
{
    TextLayout layout;
    // Offsets 1, 4 and 7 after the deletion flag, 13 bytes in all. The number has six places, two
    // of them decimals, so 1234567 would need ten characters as 1234567.00 and cannot fit.
    layout.fields = {{'C', 3, 0, 1}, {'C', 3, 0, 4}, {'N', 6, 2, 7}};
    layout.recordLength = 13;
    // In the last case the delimiter is <>, so the <><> after A is one literal <>. The value reads
    // A<>B and is then cut to three characters, A<>.
    const ParseCase cases[] = {
        {"|", "|AB|,|12|", "AB", "12", ""},                         // the third field stays blank
        {"\"", "\"AB\",\"12\",\"12.5\"", "AB", "12", " 12.50"},     // by value, right-aligned
        {"\"", "\"AB\",\"12\",\"1234567\"", "AB", "12", "******"},  // too wide: asterisks
        {"\"", "\"AB\",\"12\",\"abc\"", "AB", "12", ""},            // no number: blank
        {"\"", "\"A\"\"\",\"x\"", "A\"", "x", ""},                  // a doubled delimiter
        {"\"", "\"ABCDEF\",\"x\"", "ABC", "x", ""},                 // cut to the width
        {"\"", "\"AB", "AB", "", ""},                               // no closing delimiter
        {"\"", "\"AB\" ,\"CD\"", "AB", "CD", ""},                   // noise before the ","
        {"\"", "AB,\"CD\",-3", "AB", "CD", " -3.00"},               // values without delimiters
        {"", "AB,CD,7", "AB", "CD", "  7.00"},                      // "" splits at ","
        {"\"", "", "", "", ""},                                     // an empty line
        {"<>", "<>A<><>B<>,<>C<>", "A<>", "C", ""},                 // two characters
    };
    for (const ParseCase& c : cases) {
        // A fresh blank record for each case: fields that the line does not reach keep these
        // blanks, which is what the empty expectations rely on.
        std::string record(13, ' ');
        tk::ops::ParseDelimitedLine(layout, c.delimiter, c.line,
                                    reinterpret_cast<uint8_t*>(record.data()));
        // The comparison starts at byte 1, past the deletion flag, and covers the three fields in
        // one string, so a value that spills into its neighbour is caught as well.
        EXPECT_EQ(record.substr(1), Padded(c.first, 3) + Padded(c.second, 3) + Padded(c.number, 6))
            << c.line;
    }
}

TEST(TextLines, ReadSdfPositionally)
{
    TextLayout layout;
    layout.fields = {{'C', 3, 0, 1}, {'N', 4, 0, 4}};
    layout.recordLength = 8;
    // Seven columns, three for the text and four for the number. A short line leaves the remaining
    // columns blank, and what goes beyond column seven is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"ABC  12", "ABC  12"}, {"AB", "AB     "}, {"", "       "}, {"ABC  12TOO LONG", "ABC  12"}};
    for (const auto& [line, expected] : cases) {
        std::string record(8, ' ');
        tk::ops::ParseSdfLine(layout, line, reinterpret_cast<uint8_t*>(record.data()));
        EXPECT_EQ(record.substr(1), expected) << line;
    }
}

// Gathers the lines up to the end of the input. The optional flag tells a read error from an
// ordinary end, since both stop the loop and leave the lines read so far.
std::vector<std::string> ReadLines(const std::string& path, bool* failed = nullptr)
{
    std::vector<std::string> lines;
    const int fd = ::open(path.c_str(), O_RDONLY);
    tk::ops::LineReader reader(fd);
    std::string line;
    tk::ops::LineReader::Result r;
    while ((r = reader.Next(line)) == tk::ops::LineReader::Result::Line) lines.push_back(line);
    // At this point r holds the result that ended the loop, never Line.
    if (failed) *failed = r == tk::ops::LineReader::Result::Failed;
    ::close(fd);
    return lines;
}

TEST(TextLines, SplitAtLineEnds)
{
    using Lines = std::vector<std::string>;
    // A line end closes a line instead of separating two, so "a\r\nb\r\n" gives two lines and no
    // empty third, and an empty file gives none.
    const std::pair<std::string, Lines> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\nc", {"a", "b", "c"}},        // LF only, no end on the last line
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // an empty line is a line
        {"x\ry\r\n", {"x"}},                 // nothing counts from the first CR on
        {"a\r\n\x1a", {"a"}},                // the DOS end mark ends the input
        {"a\r\n\x1a\r\nb\r\n", {"a"}},
        {"", {}},
    };
    TempDir dir;
    for (const auto& [text, expected] : cases) {
        opstest::WriteText(dir / "lines.txt", text);
        EXPECT_EQ(ReadLines(dir / "lines.txt"), expected) << text;
    }
}

TEST(TextLines, KeepTheStartOfAnOverlongLine)
{
    TempDir dir;
    const size_t max = tk::ops::LineReader::kMaxLine;
    opstest::WriteText(dir / "long.txt", std::string(max + 100000, 'x') + "\nnext\n");
    const std::vector<std::string> lines = ReadLines(dir / "long.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), max);
    EXPECT_EQ(lines[1], "next");
}

TEST(TextAppend, ReadsEachFormatIntoRecords)
{
    TempDir dir;
    DbfTable* t = opstest::MakeTable(dir / "IN.DBF", Mixed());
    ASSERT_NE(t, nullptr);
    // An over-long SDF line is one record; an empty line is a blank one.
    opstest::WriteText(dir / "in.sdf", "AB    12.5020240315Y and more beyond\r\n\r\nCD\n\x1a");
    // The result is the number of records appended. The first line's 20 columns fill the record
    // and the rest is ignored; the end mark after CD adds no fourth record.
    EXPECT_EQ(DbfAppendFrom(t, (dir / "in.sdf").c_str(), 1, nullptr), 3);
    // The doubled apostrophe gives G'H, and the two trailing commas leave the date and the logical
    // empty. The numbers are stored with two decimals: 3.5 becomes 3.50 and -1 becomes -1.00.
    opstest::WriteText(dir / "in.txt", "'EF','3.5','20000229','N'\n'G''H','-1',,\n");
    EXPECT_EQ(DbfAppendFrom(t, (dir / "in.txt").c_str(), 2, "'"), 2);
    // Each string starts with the deletion flag. The delimited records follow the three from the
    // SDF file, so the second append adds to the table and replaces nothing.
    EXPECT_EQ(opstest::Records(t), (std::vector<std::string>{
                                       " |AB   | 12.50|20240315|Y",
                                       " |     |      |        | ",
                                       " |CD   |      |        | ",
                                       " |EF   |  3.50|20000229|N",
                                       " |G'H  | -1.00|        | ",
                                   }));
    // A missing source gives an error code, not a count of 0 as for a file without lines.
    EXPECT_EQ(DbfAppendFrom(t, (dir / "missing.txt").c_str(), 1, nullptr), TK_ERR_BAD_HANDLE);
    DbfClose(t);
}

// Lines that end in LF alone, followed by the DOS end mark: input that differs from what the copy
// itself writes. The third row is four quoted empty values and must become a blank record.
const char kCsvWrite[] = R"(
import csv, sys
rows = [['A"B', '  1.25', '20240101', 'T'], ['x,y', '-99.00', '        ', 'F'], ['', '', '', '']]
with open(sys.argv[1], 'w', newline='') as f:
    csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\n').writerows(rows)
    f.write('\x1a')
)";

// Opening with newline='' keeps Python from turning CR LF into LF, without which the assertion on
// the last line end could not hold.
const char kCsvRead[] = R"(
import csv, sys
with open(sys.argv[1], newline='') as f:
    data = f.read()
assert data.endswith('\r\n')
for row in csv.reader(data.splitlines()):
    print('|'.join(row))
)";

TEST(TextRoundTrip, AgreesWithPythonCsv)
{
    TempDir dir;
    DbfTable* t = opstest::MakeTable(
        dir / "CSV.DBF", {opstest::Field("NAME", 'C', 5), opstest::Field("AMT", 'N', 6, 2),
                          opstest::Field("DAY", 'D', 8), opstest::Field("OK", 'L', 1)});
    ASSERT_NE(t, nullptr);
    const std::string in = dir / "in.csv";
    // The script prints nothing when it succeeds, so any output here is an error message, and the
    // append would have no proper input.
    ASSERT_EQ(tktest::RunTool(opstest::kPython + " " +
                              opstest::WriteScript(dir, "w.py", kCsvWrite) + " " + in),
              "");
    // The null delimiter stands for the double quote, which is also what the csv module uses by
    // default, in both directions.
    ASSERT_EQ(DbfAppendFrom(t, in.c_str(), 2, nullptr), 3);
    EXPECT_EQ(opstest::Records(t), (std::vector<std::string>{
                                       " |A\"B  |  1.25|20240101|T",
                                       " |x,y  |-99.00|        |F",
                                       " |     |      |        | ",
                                   }));
    const std::string out = dir / "out.csv";
    ASSERT_EQ(DbfCopyTo(t, out.c_str(), 2, nullptr), 3);
    // Python sees the values at full column width, so the blank record comes back as 5, 6, 8 and 1
    // spaces between the bars.
    EXPECT_EQ(tktest::RunTool(opstest::kPython + " " + opstest::WriteScript(dir, "r.py", kCsvRead) +
                              " " + out),
              "A\"B  |  1.25|20240101|T\n"
              "x,y  |-99.00|        |F\n"
              "     |      |        | \n");
    DbfClose(t);
}

}  // namespace
