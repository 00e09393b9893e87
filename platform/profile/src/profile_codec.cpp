// Profile file layout (a line-oriented text; every line ends in one LF):
//
//   line            | form                | meaning
//   ----------------+---------------------+-------------------------------------------
//   first           | kMagicLine          | identifies the file as one of our profiles
//   section header  | "[" name "]"        | starts an application; names are unique
//   entry           | key "=" value       | one key of the application above it
//   last            | kEndLine            | marks the file as complete
//
// Names and values are escaped so that any byte survives: printable ASCII stands for
// itself, except '\' which is written "\\"; every other byte (NUL, control bytes,
// bytes 0x80-0xFF) is "\x" and two lower-case hex digits.  In names, '[', ']' and
// '=' are escaped too, so a line splits at its first '='.  Nothing is trimmed.
// Anything else (a missing magic or end line, a stray line, a key outside an
// application, a duplicate, an empty name, a bad escape) makes the file not a profile.
#include "profile_codec.h"

#include <cstddef>
#include <vector>

namespace kobel::profile {
namespace {

constexpr std::string_view kMagicLine = "#Kobel/2 profile 1";
constexpr std::string_view kEndLine = "#end";
constexpr char kEscape = '\\';
constexpr std::string_view kHexDigits = "0123456789abcdef";

bool isPlain(unsigned char byte, bool inName)
{
    if (byte < 0x20 || byte > 0x7e || byte == kEscape) return false;
    return !(inName && (byte == '[' || byte == ']' || byte == '='));
}

void appendEscaped(std::string& out, std::string_view text, bool inName)
{
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (isPlain(byte, inName)) {
            out += c;
        } else if (c == kEscape) {
            out += "\\\\";
        } else {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0f];
        }
    }
}

int hexValue(char c)
{
    auto pos = kHexDigits.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

// Undoes appendEscaped; nothing when the text holds a byte that the encoder would
// have escaped or an escape it never writes.
std::optional<std::string> unescape(std::string_view text, bool inName)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != kEscape) {
            if (!isPlain(static_cast<unsigned char>(c), inName)) return std::nullopt;
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == kEscape) {
            out += kEscape;
            i += 1;
            continue;
        }
        if (i + 3 >= text.size()) return std::nullopt;
        if (text[i + 1] != 'x') return std::nullopt;
        int high = hexValue(text[i + 2]);
        int low = hexValue(text[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high << 4 | low);
        i += 3;
    }
    return out;
}

// Splits `text` into its lines; nothing when the last line lacks its LF.
std::optional<std::vector<std::string_view>> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::string encodeProfile(const ProfileData& data)
{
    std::string out;
    out += kMagicLine;
    out += '\n';
    for (const auto& [app, keys] : data) {
        if (keys.empty()) continue;  // an application lives only while it has keys
        out += '[';
        appendEscaped(out, app, true);
        out += "]\n";
        for (const auto& [key, value] : keys) {
            appendEscaped(out, key, true);
            out += '=';
            appendEscaped(out, value, false);
            out += '\n';
        }
    }
    out += kEndLine;
    out += '\n';
    return out;
}

std::optional<ProfileData> decodeProfile(std::string_view text)
{
    auto lines = splitLines(text);
    if (!lines || lines->size() < 2) return std::nullopt;
    if (lines->front() != kMagicLine || lines->back() != kEndLine) return std::nullopt;

    ProfileData data;
    KeyValues* current = nullptr;
    for (std::size_t i = 1; i + 1 < lines->size(); ++i) {
        std::string_view line = (*lines)[i];
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            auto app = unescape(line.substr(1, line.size() - 2), true);
            if (!app || app->empty() || data.count(*app)) return std::nullopt;
            current = &data[*app];
            continue;
        }
        auto equals = line.find('=');
        if (!current || equals == std::string_view::npos) return std::nullopt;
        auto key = unescape(line.substr(0, equals), true);
        auto value = unescape(line.substr(equals + 1), false);
        if (!key || !value || key->empty() || current->count(*key)) return std::nullopt;
        current->emplace(std::move(*key), std::move(*value));
    }
    for (const auto& [app, keys] : data)
        if (keys.empty()) return std::nullopt;
    return data;
}

}  // namespace kobel::profile
