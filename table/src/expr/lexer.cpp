/*
 * Supplies the text matching that reading an expression rests on. The cursor's matching methods
 * only look ahead and leave the position alone, so a caller moves it with Advance once it accepts
 * what it found.
 */
#include "expr/lexer.h"

#include "expr/bytecode.h"

namespace tk::expr {

bool ExprIsNameChar(char c)
{
    return ascii::IsLetter(c) || ascii::IsDigit(c) || c == '.' || c == '\\' || c == '_';
}

size_t TextCursor::NameRun() const
{
    size_t n = 0;
    while (pos_ + n < end_ && ExprIsNameChar(pos_[n])) ++n;
    return n;
}

// `word` must be upper case, as only the text is folded. A match may end inside a longer name.
bool TextCursor::StartsWithNoCase(const char* word) const
{
    size_t i = 0;
    for (; word[i] != '\0'; ++i)
        if (i >= Left() || ascii::ToUpper(pos_[i]) != word[i]) return false;
    return true;
}

namespace {

struct FunctionName {
    const char* name;
    uint8_t code;
};

constexpr FunctionName kFunctions[] = {
    {"DATE", fn::kDate},   {"DTOC", fn::kDtoc},         {"CTOD", fn::kCtod},
    {"RECNO", fn::kRecno}, {"RECCOUNT", fn::kReccount}, {"TIME", fn::kTime},
    {"STR", fn::kStr},     {"VAL", fn::kVal},           {"SUBSTR", fn::kSubstr},
    {"IIF", fn::kIif},     {"DELETED", fn::kDeleted},   {"DEL", fn::kDel},
    {"UPPER", fn::kUpper}, {"DTOS", fn::kDtos},         {"SOUNDEX", fn::kSoundex},
};

bool SameNameNoCase(const char* name, const char* upper, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (ascii::ToUpper(name[i]) != upper[i]) return false;
    // Without this test the name DEL would match the entry DELETED, which stands before DEL in the
    // table.
    return upper[length] == '\0';
}

}  // namespace

uint8_t ExprFunctionCode(const char* name, size_t length)
{
    // Only the first 9 characters take part; no function name is that long.
    if (length > kFunctionNameCompare) return fn::kNone;
    for (const FunctionName& f : kFunctions)
        if (SameNameNoCase(name, f.name, length)) return f.code;
    return fn::kNone;
}

}  // namespace tk::expr
