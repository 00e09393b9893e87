// Encoding of the .DBF header and field descriptors (layout in header.h).
#include "dbf/header.h"

#include <algorithm>
#include <cstring>

namespace tk::dbf {
namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

Header Header::Decode(std::span<const uint8_t, kHeaderSize> bytes)
{
    Header h;
    h.signature = bytes[kOffSignature];
    h.updateYear = bytes[kOffUpdateYear];
    h.updateMonth = bytes[kOffUpdateMonth];
    h.updateDay = bytes[kOffUpdateDay];
    h.recordCount = Get32(&bytes[kOffRecordCount]);
    h.headerLength = Get16(&bytes[kOffHeaderLength]);
    h.recordLength = Get16(&bytes[kOffRecordLength]);
    return h;
}

void Header::Encode(std::span<uint8_t, kHeaderSize> bytes) const
{
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    bytes[kOffSignature] = signature;
    bytes[kOffUpdateYear] = updateYear;
    bytes[kOffUpdateMonth] = updateMonth;
    bytes[kOffUpdateDay] = updateDay;
    Put32(&bytes[kOffRecordCount], recordCount);
    Put16(&bytes[kOffHeaderLength], headerLength);
    Put16(&bytes[kOffRecordLength], recordLength);
}

void PutRecordCount(std::span<uint8_t, kHeaderSize> bytes, uint32_t count)
{
    Put32(&bytes[kOffRecordCount], count);
}

bool IsKnownSignature(uint8_t signature)
{
    return signature == kSigPlain || signature == kSigDb3Memo || signature == kSigDb4Memo ||
           signature == kSigFoxMemo;
}

void DecodeDescriptor(std::span<const uint8_t, kDescriptorSize> bytes, FldDef* out)
{
    std::memset(out, 0, sizeof *out);
    size_t n = 0;
    while (n < kDescNameSize && bytes[kDescOffName + n] != 0) ++n;
    std::memcpy(out->name, &bytes[kDescOffName], n);
    out->type = char(bytes[kDescOffType]);
    out->width = bytes[kDescOffWidth];
    out->decimals = bytes[kDescOffDecimals];
}

void EncodeDescriptor(const FldDef& field, std::span<uint8_t, kDescriptorSize> bytes)
{
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    size_t n = strnlen(field.name, kMaxNameLength);
    std::memcpy(&bytes[kDescOffName], field.name, n);
    bytes[kDescOffType] = uint8_t(field.type);
    bytes[kDescOffWidth] = uint8_t(field.width);
    bytes[kDescOffDecimals] = uint8_t(field.decimals);
}

}  // namespace tk::dbf
