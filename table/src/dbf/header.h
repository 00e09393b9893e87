// The .DBF file header and field descriptors.  All integers are little-endian.
//
//   offset  size  content
//   0       1     signature: 0x03 no memo (any kind), 0x83 dBASE III with memo,
//                 0x8B dBASE IV with memo, 0xF5 FoxPro with memo
//   1       3     date of the last update: year modulo 100, month, day
//   4       4     record count
//   8       2     header length = 32 x fields + 33
//   10      2     record length = 1 + sum of the field widths
//   12      20    zero
//   32+32i  32    field descriptor i (below)
//   32+32n  1     0x0D, the end of the descriptors
//   H+(r-1)R R    record r: deletion flag (' ' live, '*' deleted), then the fields
//                 in descriptor order without separators
//   at end  1     0x1A
//
// Field descriptor:
//   0       11    name, NUL-padded (at most 10 characters and a NUL)
//   11      1     type letter
//   12      4     zero
//   16      1     width
//   17      1     decimals
//   18      14    zero
#pragma once

#include <cstdint>
#include <span>

#include "tabkit.h"

namespace tk::dbf {

inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kOffSignature = 0;
inline constexpr size_t kOffUpdateYear = 1;
inline constexpr size_t kOffUpdateMonth = 2;
inline constexpr size_t kOffUpdateDay = 3;
inline constexpr size_t kOffRecordCount = 4;
inline constexpr size_t kOffHeaderLength = 8;
inline constexpr size_t kOffRecordLength = 10;

inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kDescOffName = 0;
inline constexpr size_t kDescNameSize = 11;
inline constexpr size_t kDescOffType = 11;
inline constexpr size_t kDescOffWidth = 16;
inline constexpr size_t kDescOffDecimals = 17;

inline constexpr uint8_t kDescriptorEnd = 0x0D;
inline constexpr uint8_t kFileEnd = 0x1A;
inline constexpr uint8_t kLiveFlag = ' ';
inline constexpr uint8_t kDeletedFlag = '*';

inline constexpr uint8_t kSigPlain = 0x03;
inline constexpr uint8_t kSigDb3Memo = 0x83;
inline constexpr uint8_t kSigDb4Memo = 0x8B;
inline constexpr uint8_t kSigFoxMemo = 0xF5;

inline constexpr size_t kMaxNameLength = 10;  // the eleventh name byte is a NUL

// The header as the engine keeps it.
struct Header {
    uint8_t signature = 0;
    uint8_t updateYear = 0;
    uint8_t updateMonth = 0;
    uint8_t updateDay = 0;
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;

    static Header Decode(std::span<const uint8_t, kHeaderSize> bytes);
    // Writes every byte of the 32, the reserved ones as zero.
    void Encode(std::span<uint8_t, kHeaderSize> bytes) const;
};

// Replaces the record count of encoded header bytes, leaving every other byte.
void PutRecordCount(std::span<uint8_t, kHeaderSize> bytes, uint32_t count);

bool IsKnownSignature(uint8_t signature);

// Decodes one descriptor into `out` (the name up to its first NUL).
void DecodeDescriptor(std::span<const uint8_t, kDescriptorSize> bytes, FldDef* out);
// Encodes a definition (a checked one, or one read from a descriptor: the name up to 11
// bytes); every byte of the 32 is written.
void EncodeDescriptor(const FldDef& field, std::span<uint8_t, kDescriptorSize> bytes);

// Record counts and lengths are combined in 64 bits: a table may pass 2 GiB.
inline uint64_t RecordOffset(uint32_t headerLength, uint32_t recordLength, int64_t n)
{
    return uint64_t{headerLength} + uint64_t(n - 1) * recordLength;
}

}  // namespace tk::dbf
