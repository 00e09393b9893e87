// The settings block and the getters the rest of the engine reads it through.
#include "settings/block.h"

#include <cstring>
#include <string>

#include "settings/settings.h"

namespace tk::settings {

Block& TheBlock()
{
    // Never destroyed: tables closed at process exit may still read the settings.
    static auto* block = new Block;
    return *block;
}

std::string DateFormat()
{
    Block& b = TheBlock();
    std::lock_guard<std::mutex> guard(b.dateFormatMutex);
    return std::string(b.dateFormat);
}

char MemoFilterChar()
{
    return char(TheBlock().memoFilter.load() & 0xFF);
}
char MemoFilterReplacement()
{
    return char(TheBlock().memoFilter.load() >> 8);
}
bool Padding()
{
    return TheBlock().padding.load() != 0;
}
bool Deleted()
{
    return TheBlock().deleted.load() != 0;
}
int16_t DefaultLockType()
{
    return TheBlock().defaultLockType.load();
}
bool AutoPack()
{
    return TheBlock().autoPack.load() != 0;
}
int16_t DefaultOpenMode()
{
    return TheBlock().defaultOpenMode.load();
}
int32_t CenturyBase()
{
    return TheBlock().centuryBase.load();
}
int32_t MemoBlockSize()
{
    return TheBlock().memoBlockSize.load();
}
int32_t SetMemoBlockSize(int32_t size)
{
    return TheBlock().memoBlockSize.exchange(size);
}
bool AllowNulls()
{
    return TheBlock().allowNulls.load() != 0;
}

}  // namespace tk::settings
