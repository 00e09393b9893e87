/*
 * Reads and writes the keys of one descriptor through the OS/2 profile calls, under the single
 * application name kApplication. The handle is opened by the constructor and closed by the
 * destructor; if the open failed, reads give nothing or their fallback and writes return false.
 * The typed readers all go through readBytes and check the stored size, while numbers are stored
 * low byte first whatever the machine's own order.
 */
#include "descriptor.h"

#include <bit>
#include <cstring>

#include "program_state.h"

namespace checkbook {

Descriptor::Descriptor(const std::string& path) : handle_(PrfOpenProfile(anchorBlock, path.c_str()))
{
}

Descriptor::~Descriptor()
{
    if (handle_ != nullptr) PrfCloseProfile(handle_);
}

std::optional<std::string> Descriptor::readBytes(const char* key) const
{
    if (handle_ == nullptr) return std::nullopt;
    ULONG size = 0;
    // A null buffer asks only for the size, so that the second query can be given a buffer that
    // fits.
    PrfQueryProfileData(handle_, kApplication, key, nullptr, &size);
    if (size == 0) {
        // Missing, or present and empty: only a present one reads back TRUE.
        char none = 0;
        ULONG zero = 0;
        if (!PrfQueryProfileData(handle_, kApplication, key, &none, &zero)) return std::nullopt;
        return std::string();
    }
    std::string bytes(size, '\0');
    if (!PrfQueryProfileData(handle_, kApplication, key, bytes.data(), &size)) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::string Descriptor::readString(const char* key) const
{
    std::string value = readBytes(key).value_or(std::string());
    // The stored string carries its terminating zero, which must not end up in the result; without
    // a zero the whole value is kept.
    return value.substr(0, value.find('\0'));
}

std::optional<double> Descriptor::readDouble(const char* key) const
{
    std::optional<std::string> bytes = readBytes(key);
    if (!bytes || bytes->size() != 8) return std::nullopt;
    uint64_t bits = 0;
    // Goes from the highest byte down: 1.0 is stored as 00 00 00 00 00 00 F0 3F, so 3F is shifted
    // in first and the bits become 3FF0000000000000.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | uint8_t((*bytes)[std::size_t(i)]);
    return std::bit_cast<double>(bits);
}

int16_t Descriptor::readShort(const char* key, int16_t fallback) const
{
    std::optional<std::string> bytes = readBytes(key);
    if (!bytes || bytes->size() != 2) return fallback;
    // The casts to unsigned keep a byte above 7F from spreading its sign: FE FF gives FFFE, which
    // is -2.
    return int16_t(uint16_t(uint8_t((*bytes)[0]) | (uint8_t((*bytes)[1]) << 8)));
}

bool Descriptor::writeString(const char* key, const std::string& value)
{
    return handle_ != nullptr && PrfWriteProfileString(handle_, kApplication, key, value.c_str());
}

bool Descriptor::writeDouble(const char* key, double value)
{
    uint64_t bits = std::bit_cast<uint64_t>(value);
    unsigned char bytes[8];
    for (unsigned char& byte : bytes) {
        byte = uint8_t(bits & 0xFF);
        bits >>= 8;
    }
    return handle_ != nullptr &&
           PrfWriteProfileData(handle_, kApplication, key, bytes, sizeof bytes);
}

bool Descriptor::writeShort(const char* key, int16_t value)
{
    const unsigned char bytes[2] = {uint8_t(uint16_t(value) & 0xFF), uint8_t(uint16_t(value) >> 8)};
    return handle_ != nullptr &&
           PrfWriteProfileData(handle_, kApplication, key, bytes, sizeof bytes);
}

bool Descriptor::clear()
{
    // A null key below removes the whole application section, so keys of an earlier checkbook do
    // not survive beside the new ones.
    if (handle_ == nullptr) return false;
    // Removing an application that is not there is no failure.
    PrfWriteProfileData(handle_, kApplication, nullptr, nullptr, 0);
    return true;
}

}  // namespace checkbook
