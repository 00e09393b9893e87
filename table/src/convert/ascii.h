// Character classes of the C locale, so that conversions never depend on the locale
// the host program has set.
#pragma once

namespace tk::ascii {

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
inline bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
inline bool IsLetter(char c)
{
    return IsUpper(c) || IsLower(c);
}
inline char ToUpper(char c)
{
    return IsLower(c) ? char(c - 'a' + 'A') : c;
}
inline char ToLower(char c)
{
    return IsUpper(c) ? char(c - 'A' + 'a') : c;
}

}  // namespace tk::ascii
