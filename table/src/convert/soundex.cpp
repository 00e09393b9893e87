// The four-character sound code of a text (Soundex).
#include "base/c_guard.h"
#include "convert/ascii.h"
#include "convert/convert.h"
#include "tabkit.h"

namespace tk {
namespace {

constexpr int kCodeLength = 4;

// The code digit of each letter A to Z; 0 for the letters that have none.
constexpr char kSoundexCodes[26] = {
    0,   '1', '2', '3', 0,   '1', '2', 0, 0,   '2', '2', '4', '5',  // A-M
    '5', 0,   '1', '2', '6', '2', '3', 0, '1', 0,   '2', 0,   '2',  // N-Z
};

}  // namespace
}  // namespace tk

namespace tk::convert {

char* Soundex(const char* text, char* out)
{
    using namespace tk;
    if (out == nullptr) return nullptr;
    int produced = 0;
    for (const char* p = text; p != nullptr && produced < kCodeLength; ++p) {
        const char c = *p;
        if (!ascii::IsLetter(c)) break;  // the NUL, a blank, a digit or punctuation
        const char upper = ascii::ToUpper(c);
        if (produced == 0) {
            out[produced++] = upper;
            continue;
        }
        const char code = kSoundexCodes[upper - 'A'];
        if (code != 0 && code != out[produced - 1]) out[produced++] = code;
    }
    if (produced > 0)
        while (produced < kCodeLength) out[produced++] = '0';
    out[produced] = '\0';
    return out;
}

}  // namespace tk::convert

extern "C" {

TABKIT_API char* DbfSoundex(const char* text, char* out)
{
    return tk::Guard(static_cast<char*>(nullptr), [&] { return tk::convert::Soundex(text, out); });
}

}  // extern "C"
