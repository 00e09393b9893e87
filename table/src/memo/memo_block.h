// Block arithmetic and the stored form of one memo, per memo kind (layouts in
// memo/memo_layout.h).
//
//   dBASE III: text, 0x1A 0x1A; ceil((n + 2) / 512) blocks.
//   dBASE IV:  {0xFFFF, 8, n + 8}, text, zeros to the block boundary; ceil((n + 8) / size)
//              blocks.
//   FoxPro:    {type 1, n} big-endian, text, unpadded; ceil((n + 8) / size) blocks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"

namespace tk::memo {

inline uint32_t CeilDiv(uint64_t a, uint32_t b)
{
    return uint32_t((a + b - 1) / b);
}

// ---- dBASE III -------------------------------------------------------------------------

// Blocks a text of n bytes takes with its two end marks.
uint32_t Db3BlocksFor(uint32_t n);
// The stored bytes of a text: the text, then 0x1A 0x1A.
std::vector<uint8_t> EncodeDb3Memo(std::span<const uint8_t> text);
// The length of the text at the start of bytes: the bytes before the first 0x1A, or all of
// them when there is none (*terminated tells which).
uint32_t Db3TextLength(std::span<const uint8_t> bytes, bool* terminated = nullptr);

// ---- dBASE IV --------------------------------------------------------------------------

struct Db4UsedHeader {
    uint16_t marker = 0xFFFF;
    uint16_t offset = 8;
    uint32_t length = 8;  // text length + 8
    uint32_t TextLength() const { return length - offset; }
};
struct Db4FreeRun {
    uint32_t next = 0;   // first block of the next run
    uint32_t count = 0;  // blocks in this run
};

// Blocks a text of n bytes takes with its block header.
uint32_t Db4BlocksFor(uint32_t n, uint32_t blockSize);
// How far an append at the end of the file moves the free list's end: one block more than
// the memo takes when n + 8 is a multiple of the block size, as the format's writers do.
uint32_t Db4AppendAdvance(uint32_t n, uint32_t blockSize);
// Whether a text of n bytes goes into a free run of count blocks (text + 16 within it).
bool Db4FitsRun(uint32_t n, uint32_t blockSize, uint32_t count);
// Text bytes the blocks of a used memo hold: its stored length raised to a whole number of
// blocks, less the text offset.
uint32_t Db4Room(const Db4UsedHeader& h, uint32_t blockSize);

// Decodes and checks a used-block header: marker 0xFFFF, offset 8, length at least 8;
// anything else is refused with TK_ERR_NO_FIELD.
Status DecodeDb4UsedHeader(std::span<const uint8_t> bytes, Db4UsedHeader* out);
void EncodeDb4UsedHeader(const Db4UsedHeader& h, std::span<uint8_t> bytes);
// The stored bytes of a text: block header, text, zeros to the block boundary.
std::vector<uint8_t> EncodeDb4Memo(std::span<const uint8_t> text, uint32_t blockSize);

Status DecodeDb4FreeRun(std::span<const uint8_t> bytes, Db4FreeRun* out);
void EncodeDb4FreeRun(const Db4FreeRun& run, std::span<uint8_t> bytes);

// ---- FoxPro ----------------------------------------------------------------------------

struct FptBlockHeader {
    uint32_t type = 1;
    uint32_t length = 0;  // text length
};

uint32_t FptBlocksFor(uint32_t n, uint32_t blockSize);
// Text bytes an in-place rewrite may use: size * (floor(old length / size) + 1) - 8.
uint32_t FptRoom(uint32_t oldLength, uint32_t blockSize);
// The next free block after an append that left the file at fileSize bytes.
uint32_t FptNextFreeAfter(uint64_t fileSize, uint32_t blockSize);

Status DecodeFptBlockHeader(std::span<const uint8_t> bytes, FptBlockHeader* out);
void EncodeFptBlockHeader(const FptBlockHeader& h, std::span<uint8_t> bytes);
// The stored bytes of a text: block header {1, n}, then the text.
std::vector<uint8_t> EncodeFptMemo(std::span<const uint8_t> text);

}  // namespace tk::memo
