// The library-wide settings block, as the engine reads it internally.  Every read is
// safe while another thread sets a value.
#pragma once

#include <cstdint>
#include <string>

namespace tk::settings {

inline constexpr int kDateFormatMax = 31;  // characters of the date format

std::string DateFormat();                // the current date picture, default "MM/DD/YY"
char MemoFilterChar();                   // default 0x8D
char MemoFilterReplacement();            // default 0x0D
bool Padding();                          // default off
bool Deleted();                          // SET DELETED, default off
int16_t DefaultLockType();               // default 0 (Clipper)
bool AutoPack();                         // default off
int16_t DefaultOpenMode();               // default 1
int32_t CenturyBase();                   // default 1900
int32_t MemoBlockSize();                 // default 512
int32_t SetMemoBlockSize(int32_t size);  // returns the previous size
bool AllowNulls();                       // default off

}  // namespace tk::settings
