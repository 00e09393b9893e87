// Reads an arbitrary byte string as SDF and as delimited text, line by line, into the
// record of a table layout that the input chooses, as DbfAppendFrom does.
//
// Input: byte 0 chooses the fields (count and types), byte 1 the delimiter; the rest is
// the text.  Every line must fill the record within its bytes (the record is allocated
// to its exact length, so a write one byte past it is caught); an SDF record written
// back as a line must read back the same, and so must a record of character fields
// written as delimited text with a one-character delimiter.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_files.h"
#include "ops/text_format.h"

namespace {

using tk::ops::TextLayout;

const std::string& TextPath()
{
    static const std::string path = fuzz::PrivateDir("sdf-fuzz") + "/in.txt";
    return path;
}

TextLayout LayoutFor(uint8_t choice)
{
    static const char kTypes[] = {'C', 'N', 'M', 'D', 'L', 'C', 'N', 'C'};
    static const uint16_t kWidths[] = {1, 5, 10, 8, 1, 20, 3, 254};
    TextLayout layout;
    const int count = 1 + (choice & 7);
    uint16_t offset = 1;
    for (int i = 0; i < count; ++i) {
        const int k = (choice >> 3) + i * 3;
        const char type = (choice & 0x80) ? 'C' : kTypes[k % 8];
        const uint16_t width = type == 'D'   ? 8
                               : type == 'L' ? 1
                               : type == 'M' ? 10
                                             : kWidths[k % 8];
        layout.fields.push_back({type, width, int16_t(type == 'N' ? k % 3 : 0), offset});
        offset = uint16_t(offset + width);
    }
    layout.recordLength = offset;
    return layout;
}

bool AllCharacter(const TextLayout& layout)
{
    for (const auto& f : layout.fields)
        if (f.type != 'C') return false;
    return true;
}

void Check(const TextLayout& layout, const std::string& delimiter, const std::string& line)
{
    const size_t length = layout.recordLength;
    auto record = std::make_unique<uint8_t[]>(length);
    auto again = std::make_unique<uint8_t[]>(length);

    std::memset(record.get(), ' ', length);
    tk::ops::ParseSdfLine(layout, line, record.get());
    std::string written;
    tk::ops::AppendSdfLine(layout, record.get(), written);
    std::memset(again.get(), ' ', length);
    tk::ops::ParseSdfLine(layout, tk::ops::LineContent(written), again.get());
    if (std::memcmp(record.get(), again.get(), length) != 0) std::abort();

    std::memset(record.get(), ' ', length);
    tk::ops::ParseDelimitedLine(layout, delimiter, line, record.get());
    // A delimiter that is a line end or the separator cannot bring a value back.
    if (!AllCharacter(layout) || delimiter.size() != 1 || delimiter.find_first_of(",\r\n") == 0 ||
        std::memchr(record.get(), '\r', length) || std::memchr(record.get(), '\n', length))
        return;
    written.clear();
    tk::ops::AppendDelimitedLine(layout, delimiter, record.get(), written);
    std::memset(again.get(), ' ', length);
    tk::ops::ParseDelimitedLine(layout, delimiter, tk::ops::LineContent(written), again.get());
    if (std::memcmp(record.get(), again.get(), length) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 64 * 1024) return 0;
    const TextLayout layout = LayoutFor(data[0]);
    static const char* kDelimiters[] = {"\"", "|", "", "'", "||", "<>", ",", "\r"};
    const std::string delimiter = kDelimiters[data[1] & 7];
    const std::string& path = TextPath();
    fuzz::WriteFile(path, data + 2, size - 2);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    tk::ops::LineReader reader(fd);
    std::string line;
    while (reader.Next(line) == tk::ops::LineReader::Result::Line) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
        Check(layout, delimiter, line);
    }
    close(fd);
    return 0;
}
