// SDF and delimited text: one line per record, the lines the table copies write and
// the appends read.  Memo fields take no part in either format.
//
// SDF line: every non-memo field's stored bytes at its full width, in field order, no
// separators, no deletion flag, then CR LF.
//
// Delimited line: for every non-memo field, the delimiter, the stored bytes at full
// width with each occurrence of the delimiter doubled, the delimiter; the fields joined
// by ","; then CR LF.  An empty delimiter writes the bare bytes joined by ",".
//
// Reading: a line ends at LF; from its first CR or LF on nothing counts.  A line that
// begins with 0x1A (the end mark of DOS files) ends the input.  Fields that a line does
// not reach stay blank; what lies beyond the last field is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"
#include "os/os.h"

namespace tk::ops {

inline constexpr char kDefaultDelimiter[] = "\"";
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr uint8_t kDosEndMark = 0x1A;
// Delimiter characters a copy writes at most; an append uses the whole text.
inline constexpr size_t kCopyDelimiterMax = 4;

// One field of a record image, as the text formats see it.
struct TextField {
    char type = 'C';
    uint16_t width = 0;
    int16_t decimals = 0;
    uint16_t offset = 0;  // first byte in the record image (after the deletion flag)
};

struct TextLayout {
    std::vector<TextField> fields;  // every field of the table, memo fields included
    size_t recordLength = 0;        // bytes of a record image, deletion flag included
};

// The layout of an open table's records.
TextLayout LayoutOf(const DbfTable* table);

// The delimiter a copy (cut to kCopyDelimiterMax) or an append (whole) works with:
// the default for null.
std::string CopyDelimiter(const char* text);
std::string AppendDelimiter(const char* text);

// Appends the line of `record` (a record image of the layout) to `out`, line end
// included.
void AppendSdfLine(const TextLayout& layout, const uint8_t* record, std::string& out);
void AppendDelimitedLine(const TextLayout& layout, std::string_view delimiter,
                         const uint8_t* record, std::string& out);

// Fills the fields of `record` (recordLength bytes, blanked by the caller; the deletion
// flag is left alone) from one line without its line end.  SDF fills the non-memo
// fields positionally at their widths.  Delimited text takes one value per non-memo
// field: a value that opens with the delimiter runs to the next single delimiter (a
// doubled one stands for itself), else to the next ","; numbers are stored by value,
// right-aligned (asterisks when too wide, blank when the text holds no number), other
// fields left-aligned and cut to their width.
void ParseSdfLine(const TextLayout& layout, std::string_view line, uint8_t* record);
void ParseDelimitedLine(const TextLayout& layout, std::string_view delimiter, std::string_view line,
                        uint8_t* record);

// The part of a raw line (up to its LF) that counts: up to its first CR or LF.
std::string_view LineContent(std::string_view raw);

// Lines of a file, read through one buffer.  A line longer than kMaxLine keeps its first
// kMaxLine bytes; the rest of it is passed over.
class LineReader {
public:
    static constexpr size_t kMaxLine = size_t(16) << 20;

    explicit LineReader(os::FileHandle file) : file_(file) {}

    enum class Result { Line, End, Failed };
    // The next line's content (see LineContent); End after the last line or at a line
    // that begins with 0x1A; Failed when a read failed.
    Result Next(std::string& line);

private:
    bool Fill();

    os::FileHandle file_;
    std::vector<char> buffer_ = std::vector<char>(size_t(64) << 10);
    size_t at_ = 0;
    size_t filled_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

}  // namespace tk::ops
