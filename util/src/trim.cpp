// trimspaces: trailing blanks off a text, in place.
#include <cstring>

#include "rnqent.h"

char* trimspaces(char* text)
{
    if (!text) return nullptr;
    char* last = text + std::strlen(text);  // one past the last character
    while (last > text && last[-1] == ' ') *--last = '\0';
    // Nothing kept (empty or all blanks): the text's start, never a pointer before it.
    return last > text ? last - 1 : text;
}
