// The exported setters and getters of the library-wide settings.  A setter returns
// the previous value, except SetDbfDateFormat and SetMemoFilter.
#include <cstring>
#include <mutex>

#include "base/c_guard.h"
#include "settings/block.h"
#include "tabkit.h"

using tk::settings::TheBlock;

namespace {

// Changes and reports the process-wide settings that the engine reads from the same block. The
// inner functions work on TheBlock(), and the extern "C" functions pass their arguments on to them
// through tk::Guard or tk::GuardStatus. A setter that returns the old value swaps it in one atomic
// exchange, so two threads setting at once each get the value they really replaced. The date
// format is copied under its mutex instead.
bool ValidLockType(int16_t type)
{
    return type == TK_LOCK_CLIPPER || type == TK_LOCK_DBASE4 || type == TK_LOCK_DBASE3;
}

}  // namespace

namespace tk::settings {

uint8_t SetPadding(uint8_t flag)
{
    // The flag is stored as given, so 2 comes back as 2, while Padding() counts any non-zero value
    // as on.
    return TheBlock().padding.exchange(flag);
}

uint8_t GetPadding()
{
    return TheBlock().padding.load();
}

int16_t SetDbfDateFormat(const char* format)
{
    if (format == nullptr) return -1;
    // Looks at no more than 32 characters, enough to see that a text is over the limit: 31 are
    // accepted, 32 give -1 and leave the format as it was.
    size_t length = strnlen(format, tk::settings::kDateFormatMax + 1);
    if (length > size_t(tk::settings::kDateFormatMax)) return -1;
    const char* picture = length == 0 ? tk::settings::kDefaultDateFormat : format;
    auto& b = TheBlock();
    std::lock_guard<std::mutex> guard(b.dateFormatMutex);
    std::strcpy(b.dateFormat, picture);
    return 0;
}

char* GetDbfDateFormat(char* buffer)
{
    if (buffer == nullptr) return nullptr;
    auto& b = TheBlock();
    std::lock_guard<std::mutex> guard(b.dateFormatMutex);
    // No size is passed in, so the caller's buffer must have room for 32 bytes: the longest format
    // and its terminating zero.
    std::strcpy(buffer, b.dateFormat);
    return buffer;
}

int16_t SetDefaultLockType(int16_t type)
{
    auto& setting = TheBlock().defaultLockType;
    // An unknown type changes nothing and yields the current type.
    if (!ValidLockType(type)) return setting.load();
    return setting.exchange(type);
}

int16_t GetDefaultLockType()
{
    return TheBlock().defaultLockType.load();
}

int32_t SetCentury(int32_t base)
{
    return TheBlock().centuryBase.exchange(base);
}

int32_t GetCentury()
{
    return TheBlock().centuryBase.load();
}

int16_t SetMemoFilter(char filter, char replacement)
{
    // Both characters go into one 16-bit value, so a reader never pairs a new filter with an old
    // replacement. The casts to uint8_t keep the sign bits of a negative char out of the other
    // half: 0x8D and 0x0D give 0x0D8D.
    TheBlock().memoFilter.store(uint16_t(uint8_t(filter) | (uint8_t(replacement) << 8)));
    return 0;
}

int16_t GetMemoFilter(char* filter, char* replacement)
{
    uint16_t both = TheBlock().memoFilter.load();
    if (filter != nullptr) *filter = char(both & 0xFF);
    if (replacement != nullptr) *replacement = char(both >> 8);
    return 0;
}

int16_t SetDeleted(int16_t flag)
{
    // Reduced to 0 or 1 before it is stored, because a flag of 256 cut to eight bits would read as
    // off.
    return TheBlock().deleted.exchange(flag != 0 ? 1 : 0);
}

uint8_t SetAllowNulls(uint8_t flag)
{
    return TheBlock().allowNulls.exchange(flag);
}

uint8_t GetAllowNulls()
{
    return TheBlock().allowNulls.load();
}

uint8_t SetAutoPack(uint8_t flag)
{
    return TheBlock().autoPack.exchange(flag);
}

uint8_t GetAutoPack()
{
    return TheBlock().autoPack.load();
}

int32_t SetDbfOpenMode(int32_t mode)
{
    // A mode out of range becomes 1 instead of being refused. The test is made on all 32 bits,
    // before the narrowing, so a large number is not cut down to a valid mode.
    uint8_t taken = (mode >= TK_OPEN_SHARED && mode <= TK_OPEN_NOHDRLOCK) ? uint8_t(mode) : 1;
    return TheBlock().defaultOpenMode.exchange(taken);
}

int32_t GetDbfOpenMode()
{
    return TheBlock().defaultOpenMode.load();
}

}  // namespace tk::settings

extern "C" {

TABKIT_API uint8_t SetPadding(uint8_t flag)
{
    return tk::Guard(uint8_t{0}, [&] { return tk::settings::SetPadding(flag); });
}

TABKIT_API uint8_t GetPadding(void)
{
    return tk::Guard(uint8_t{0}, [&] { return tk::settings::GetPadding(); });
}

TABKIT_API int16_t SetDbfDateFormat(const char* format)
{
    return tk::GuardStatus([&] { return tk::settings::SetDbfDateFormat(format); });
}

TABKIT_API char* GetDbfDateFormat(char* buffer)
{
    return tk::Guard(static_cast<char*>(nullptr),
                     [&] { return tk::settings::GetDbfDateFormat(buffer); });
}

// The result does not tell whether the type was accepted; GetDefaultLockType shows which one is in
// force.
TABKIT_API int16_t SetDefaultLockType(int16_t type)
{
    return tk::Guard(int16_t{0}, [&] { return tk::settings::SetDefaultLockType(type); });
}

TABKIT_API int16_t GetDefaultLockType(void)
{
    return tk::Guard(int16_t{0}, [&] { return tk::settings::GetDefaultLockType(); });
}

TABKIT_API int32_t SetCentury(int32_t base)
{
    return tk::Guard(int32_t{0}, [&] { return tk::settings::SetCentury(base); });
}

TABKIT_API int32_t GetCentury(void)
{
    return tk::Guard(int32_t{0}, [&] { return tk::settings::GetCentury(); });
}

TABKIT_API int16_t SetMemoFilter(char filter, char replacement)
{
    return tk::GuardStatus([&] { return tk::settings::SetMemoFilter(filter, replacement); });
}

TABKIT_API int16_t GetMemoFilter(char* filter, char* replacement)
{
    return tk::GuardStatus([&] { return tk::settings::GetMemoFilter(filter, replacement); });
}

TABKIT_API int16_t DbfSetDeleted(int16_t flag)
{
    return tk::Guard(int16_t{0}, [&] { return tk::settings::SetDeleted(flag); });
}

TABKIT_API uint8_t SetAllowNulls(uint8_t flag)
{
    return tk::Guard(uint8_t{0}, [&] { return tk::settings::SetAllowNulls(flag); });
}

TABKIT_API uint8_t GetAllowNulls(void)
{
    return tk::Guard(uint8_t{0}, [&] { return tk::settings::GetAllowNulls(); });
}

TABKIT_API uint8_t SetAutoPack(uint8_t flag)
{
    return tk::Guard(uint8_t{0}, [&] { return tk::settings::SetAutoPack(flag); });
}

TABKIT_API uint8_t GetAutoPack(void)
{
    return tk::Guard(uint8_t{0}, [&] { return tk::settings::GetAutoPack(); });
}

// The result is the previous mode, so only GetDbfOpenMode shows whether the requested mode or 1
// was taken.
TABKIT_API int32_t SetDbfOpenMode(int32_t mode)
{
    return tk::Guard(int32_t{0}, [&] { return tk::settings::SetDbfOpenMode(mode); });
}

TABKIT_API int32_t GetDbfOpenMode(void)
{
    return tk::Guard(int32_t{0}, [&] { return tk::settings::GetDbfOpenMode(); });
}

}  // extern "C"
