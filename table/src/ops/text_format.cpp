// SDF and delimited lines (see text_format.h).
#include "ops/text_format.h"

#include <algorithm>
#include <cstring>

#include "convert/convert.h"
#include "field/field_access.h"

namespace tk::ops {
namespace {

bool IsMemo(const TextField& f)
{
    return f.type == 'M';
}

std::string_view Bytes(const TextField& f, const uint8_t* record)
{
    return {reinterpret_cast<const char*>(record) + f.offset, f.width};
}

bool IsBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// A value of a delimited line into its field: numbers by value, right-aligned; any
// other field left-aligned, cut to its width.  The field is blank beforehand.
void StoreValue(const TextField& f, std::string_view value, uint8_t* record)
{
    uint8_t* at = record + f.offset;
    if (f.type == 'N' || f.type == 'F') {
        size_t used = 0;
        const double number = ParseDecimalNumber(value, &used);
        if (used == 0) return;
        // A descriptor's width is one byte, so the stack buffer serves every field.
        char text[field::kMaxDescriptorWidth + 2];
        if (f.width > field::kMaxDescriptorWidth) return;
        (void)convert::DoubleToAscii(number, int16_t(f.width), f.decimals, text);
        std::memcpy(at, text, f.width);
        return;
    }
    std::memcpy(at, value.data(), std::min<size_t>(value.size(), f.width));
}

// One value from `at` on.  Sets `at` past the value's separator, npos when the line
// ends with it.
std::string UnquotedValue(std::string_view line, size_t& at)
{
    const size_t comma = line.find(',', at);
    std::string value(line.substr(at, comma == std::string_view::npos ? line.npos : comma - at));
    at = comma == std::string_view::npos ? line.npos : comma + 1;
    return value;
}

// A value opened by the delimiter at `at`: up to the next delimiter that is not doubled.
// A value whose closing delimiter is missing takes the rest of the line.
std::string QuotedValue(std::string_view line, std::string_view delimiter, size_t& at)
{
    std::string value;
    size_t from = at + delimiter.size();
    for (;;) {
        const size_t close = line.find(delimiter, from);
        if (close == std::string_view::npos) {
            value.append(line.substr(from));
            at = line.npos;
            return value;
        }
        value.append(line.substr(from, close - from));
        const size_t after = close + delimiter.size();
        if (line.substr(after, delimiter.size()) == delimiter) {
            value.append(delimiter);
            from = after + delimiter.size();
            continue;
        }
        // The separator follows the closing delimiter; anything else up to it is noise.
        const size_t comma = line.find(',', after);
        at = comma == std::string_view::npos ? line.npos : comma + 1;
        return value;
    }
}

}  // namespace

TextLayout LayoutOf(const DbfTable* table)
{
    TextLayout layout;
    layout.recordLength = size_t(uint16_t(table->recordLength));
    layout.fields.reserve(table->fields.size());
    for (size_t i = 0; i < table->fields.size() && i < table->fieldOffsets.size(); ++i) {
        // FldDef is packed: its members are read by value, never bound to references.
        const FldDef& d = table->fields[i];
        const int16_t width = d.width;
        layout.fields.push_back(
            {d.type, uint16_t(width > 0 ? width : 0), d.decimals, table->fieldOffsets[i]});
    }
    return layout;
}

std::string CopyDelimiter(const char* text)
{
    if (text == nullptr) return kDefaultDelimiter;
    return std::string(text, strnlen(text, kCopyDelimiterMax));
}

std::string AppendDelimiter(const char* text)
{
    return text == nullptr ? std::string(kDefaultDelimiter) : std::string(text);
}

void AppendSdfLine(const TextLayout& layout, const uint8_t* record, std::string& out)
{
    for (const TextField& f : layout.fields)
        if (!IsMemo(f)) out.append(Bytes(f, record));
    out.append(kLineEnd);
}

void AppendDelimitedLine(const TextLayout& layout, std::string_view delimiter,
                         const uint8_t* record, std::string& out)
{
    bool first = true;
    for (const TextField& f : layout.fields) {
        if (IsMemo(f)) continue;
        if (!first) out.push_back(',');
        first = false;
        out.append(delimiter);
        const std::string_view bytes = Bytes(f, record);
        if (delimiter.empty()) {
            out.append(bytes);
        } else {
            // A delimiter inside the value is doubled, so that the value still ends at
            // its own closing delimiter for every reader.
            for (size_t at = 0;;) {
                const size_t hit = bytes.find(delimiter, at);
                out.append(bytes.substr(at, hit == bytes.npos ? bytes.npos : hit - at));
                if (hit == bytes.npos) break;
                out.append(delimiter).append(delimiter);
                at = hit + delimiter.size();
            }
        }
        out.append(delimiter);
    }
    out.append(kLineEnd);
}

void ParseSdfLine(const TextLayout& layout, std::string_view line, uint8_t* record)
{
    size_t at = 0;
    for (const TextField& f : layout.fields) {
        if (IsMemo(f)) continue;
        if (at >= line.size()) return;
        const size_t n = std::min<size_t>(f.width, line.size() - at);
        std::memcpy(record + f.offset, line.data() + at, n);
        at += f.width;
    }
}

void ParseDelimitedLine(const TextLayout& layout, std::string_view delimiter, std::string_view line,
                        uint8_t* record)
{
    size_t at = 0;
    for (const TextField& f : layout.fields) {
        if (IsMemo(f)) continue;
        if (at >= line.size()) return;
        const bool quoted = !delimiter.empty() && line.substr(at, delimiter.size()) == delimiter;
        const std::string value =
            quoted ? QuotedValue(line, delimiter, at) : UnquotedValue(line, at);
        if (!IsBlank(value)) StoreValue(f, value, record);
    }
}

std::string_view LineContent(std::string_view raw)
{
    const size_t end = raw.find_first_of("\r\n");
    return end == raw.npos ? raw : raw.substr(0, end);
}

bool LineReader::Fill()
{
    if (eof_ || failed_) return false;
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
        filled_ -= at_;
        at_ = 0;
    }
    const int64_t n = os::Read(file_, buffer_.data() + filled_, buffer_.size() - filled_);
    if (n < 0) failed_ = true;
    if (n <= 0) {
        eof_ = true;
        return false;
    }
    filled_ += size_t(n);
    return true;
}

LineReader::Result LineReader::Next(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        const char* begin = buffer_.data() + at_;
        const char* end = buffer_.data() + filled_;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', size_t(end - begin)));
        const char* stop = lf ? lf : end;
        if (stop > begin) any = true;
        const size_t room = kMaxLine - line.size();
        line.append(begin, std::min(size_t(stop - begin), room));
        at_ = size_t(stop - buffer_.data());
        if (lf) {
            ++at_;
            break;
        }
        at_ = filled_;
        if (!Fill()) {
            if (failed_) return Result::Failed;
            if (!any) return Result::End;
            break;
        }
    }
    if (!line.empty() && uint8_t(line[0]) == kDosEndMark) {
        eof_ = true;
        at_ = filled_ = 0;
        return Result::End;
    }
    line.resize(LineContent(line).size());
    return Result::Line;
}

}  // namespace tk::ops
