// Encoding of the .DBF header and field descriptors (layout in header.h).
#include "dbf/header.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"

namespace tk::dbf {
using coding::GetLe16;
using coding::GetLe32;
using coding::PutLe16;
using coding::PutLe32;

// Copies the values without checking them; judging the signature, lengths and count is left to the
// caller. The multi-byte numbers are little-endian: count bytes 2C 01 00 00 give 300.
Header Header::Decode(std::span<const uint8_t, kHeaderSize> bytes)
{
    Header h;
    h.signature = bytes[kOffSignature];
    h.updateYear = bytes[kOffUpdateYear];
    h.updateMonth = bytes[kOffUpdateMonth];
    h.updateDay = bytes[kOffUpdateDay];
    h.recordCount = GetLe32(&bytes[kOffRecordCount]);
    h.headerLength = GetLe16(&bytes[kOffHeaderLength]);
    h.recordLength = GetLe16(&bytes[kOffRecordLength]);
    return h;
}

void Header::Encode(std::span<uint8_t, kHeaderSize> bytes) const
{
    // Bytes that no member of Header covers are written as zero, so decoding and encoding again
    // does not preserve them.
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    bytes[kOffSignature] = signature;
    bytes[kOffUpdateYear] = updateYear;
    bytes[kOffUpdateMonth] = updateMonth;
    bytes[kOffUpdateDay] = updateDay;
    PutLe32(&bytes[kOffRecordCount], recordCount);
    PutLe16(&bytes[kOffHeaderLength], headerLength);
    PutLe16(&bytes[kOffRecordLength], recordLength);
}

// Changes the four count bytes in place and leaves the rest of the header as it was, unlike
// Encode.
void PutRecordCount(std::span<uint8_t, kHeaderSize> bytes, uint32_t count)
{
    PutLe32(&bytes[kOffRecordCount], count);
}

bool IsKnownSignature(uint8_t signature)
{
    return signature == kSigPlain || signature == kSigDb3Memo || signature == kSigDb4Memo ||
           signature == kSigFoxMemo;
}

void DecodeDescriptor(std::span<const uint8_t, kDescriptorSize> bytes, FldDef* out)
{
    std::memset(out, 0, sizeof *out);
    // The name ends at its first NUL or after kDescNameSize bytes, so a name that fills its space
    // needs no NUL. Anything behind the NUL is ignored.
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
    // A longer name is cut to kDescNameSize bytes; a shorter one is padded by the zeros filled in
    // above.
    size_t n = strnlen(field.name, kDescNameSize);
    std::memcpy(&bytes[kDescOffName], field.name, n);
    bytes[kDescOffType] = uint8_t(field.type);
    // One byte holds the width, so only 0 to 255 can be read back unchanged.
    bytes[kDescOffWidth] = uint8_t(field.width);
    bytes[kDescOffDecimals] = uint8_t(field.decimals);
}

}  // namespace tk::dbf
