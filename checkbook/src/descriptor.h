#pragma once
// A checkbook descriptor (*.KBK) through the profile functions: opened by the
// constructor, closed by the destructor, so that no handle outlives one operation.
// Every value lives under the application "Kobel"; data values are little-endian.

#include <cstdint>
#include <optional>
#include <string>

#include "profile/prf.h"

namespace checkbook {

inline constexpr const char* kApplication = "Kobel";

class Descriptor {
public:
    // Opens (and, where no file exists, makes) the descriptor at `path`.
    explicit Descriptor(const std::string& path);
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    bool isOpen() const { return handle_ != nullptr; }

    // The string value of `key` up to its first NUL, however long; "" when missing.
    std::string readString(const char* key) const;
    // An 8-byte double; nothing for a missing key or a value of another size.
    std::optional<double> readDouble(const char* key) const;
    // A 2-byte signed value; `fallback` for a missing key or a value of another size.
    int16_t readShort(const char* key, int16_t fallback) const;

    bool writeString(const char* key, const std::string& value);
    bool writeDouble(const char* key, double value);
    bool writeShort(const char* key, int16_t value);
    // Removes every key of the application.
    bool clear();

private:
    std::optional<std::string> readBytes(const char* key) const;
    HINI handle_;
};

}  // namespace checkbook
