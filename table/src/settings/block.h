// The one settings block of the process.  Each value is an atomic, so a reader never
// sees half of a change; the date format is a text and lives behind a mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "settings/settings.h"

namespace tk::settings {

struct Block {
    std::mutex dateFormatMutex;
    char dateFormat[kDateFormatMax + 1] = "MM/DD/YY";  // guarded by dateFormatMutex
    std::atomic<uint16_t> memoFilter{0x0D8D};  // low byte the filter, high byte its replacement
    std::atomic<uint8_t> padding{0};
    std::atomic<uint8_t> deleted{0};
    std::atomic<int16_t> defaultLockType{0};
    std::atomic<uint8_t> autoPack{0};
    std::atomic<uint8_t> defaultOpenMode{1};
    std::atomic<int32_t> centuryBase{1900};
    std::atomic<int32_t> memoBlockSize{512};
    std::atomic<uint8_t> allowNulls{0};
};

inline constexpr const char* kDefaultDateFormat = "MM/DD/YY";

Block& TheBlock();

}  // namespace tk::settings
