// Reading the characters of an expression text: blanks, names, keywords, function
// names.  Every read is bounded by the end of the text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/ascii.h"

namespace tk::expr {

// Blanks are the bytes 0x01 to 0x20.
inline bool IsBlank(char c)
{
    auto b = static_cast<unsigned char>(c);
    return b >= 0x01 && b <= 0x20;
}

// Letters, digits, '.', '\' and '_' make up names (ExprIsNameChar).
bool ExprIsNameChar(char c);

// A position in the expression text that never reads past its end.
class TextCursor {
public:
    TextCursor(const char* text, size_t length) : pos_(text), end_(text + length) {}

    bool AtEnd() const { return pos_ >= end_; }
    // The current character, or NUL at the end.
    char Peek(size_t ahead = 0) const
    {
        return ahead < static_cast<size_t>(end_ - pos_) ? pos_[ahead] : '\0';
    }
    const char* Position() const { return pos_; }
    const char* End() const { return end_; }
    size_t Left() const { return static_cast<size_t>(end_ - pos_); }
    void Advance(size_t count) { pos_ += count < Left() ? count : Left(); }
    void SkipBlanks()
    {
        while (pos_ < end_ && IsBlank(*pos_)) ++pos_;
    }
    // Length of the run of name characters at the current position.
    size_t NameRun() const;
    // True when the text continues with `word`, compared without regard to case.
    bool StartsWithNoCase(const char* word) const;

private:
    const char* pos_;
    const char* end_;
};

// The function code of a name of `length` characters (compared on its first 9,
// without regard to case), or fn::kNone.
uint8_t ExprFunctionCode(const char* name, size_t length);

}  // namespace tk::expr
