// Byte replacement, blank filling and blank trimming of texts.
#include <cstring>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "tabkit.h"

namespace tk {

// Shortens each run of blanks to one blank, in place, and returns how many bytes went: "a   b"
// becomes "a b" and gives 2. A leading run also keeps one blank.
int32_t SqueezeBlanks(char* text)
{
    if (text == nullptr) return 0;
    char* to = text;
    int32_t removed = 0;
    for (const char* from = text; *from != '\0'; ++from) {
        // Tests the last byte written, not the last one read; to never overtakes from, so no
        // unread byte is overwritten.
        if (*from == ' ' && to > text && to[-1] == ' ') {
            ++removed;
            continue;
        }
        *to++ = *from;
    }
    *to = '\0';
    return removed;
}

char* StrTrimRight(char* text)
{
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = '\0';
    return text;
}

}  // namespace tk

namespace tk::convert {

// Works by length alone: a NUL does not end the scan and can itself be replaced.
int32_t CharReplace(char* buffer, uint32_t length, char from, char to)
{
    if (buffer == nullptr) return 0;
    int32_t replaced = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (buffer[i] == from) {
            buffer[i] = to;
            ++replaced;
        }
    }
    return replaced;
}

// Fills with blanks up to length, or cuts a longer text there. The buffer needs length + 1 bytes,
// as the NUL goes after the last blank. A negative length counts as 0 and leaves an empty string.
char* PadString(char* string, int16_t length)
{
    if (string == nullptr) return nullptr;
    const size_t target = length < 0 ? 0 : size_t(length);
    const size_t current = strnlen(string, target);
    if (current < target) std::memset(string + current, ' ', target - current);
    string[target] = '\0';
    return string;
}

}  // namespace tk::convert

extern "C" {

TABKIT_API int32_t CvtCharReplace(char* buffer, uint32_t length, char from, char to)
{
    return tk::Guard(int32_t{0},
                     [&] { return tk::convert::CharReplace(buffer, length, from, to); });
}

TABKIT_API char* DbfPadString(char* string, int16_t length)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::convert::PadString(string, length); });
}

}  // extern "C"
