// The three memo file layouts and the codecs of their headers.
//
// A memo file is a sequence of blocks; block n starts at byte n * block size and block 0
// holds the header.  An M field of the table names the first block of its memo.
//
// dBASE III .DBT (little-endian, block size 512, fixed)
//   offset size  meaning
//        0    4  next free block: where the next appended memo begins (1 in a new file)
//        4    1  0
//        5   28  "tabKIT Programmer's Library" and a NUL (written at creation, never read)
//       33  479  zeros
//   A memo is its text followed by 0x1A 0x1A from the first byte of its block.
//
// dBASE IV .DBT (little-endian)
//   offset size  meaning
//        0    4  first block of the free list (1 in a new file)
//        4    4  zeros
//        8    8  table file name without directory and extension, NUL-filled
//       16    2  zeros
//       18    2  0x0102
//       20    2  block size
//       22       zeros to the end of block 0
//   A used memo's first block starts with {u16 0xFFFF, u16 text offset 8, u32 text length
//   + 8}, then the text; its last block is zero-filled to the boundary.  A free run starts
//   with {u32 first block of the next free run, u32 blocks in this run}; the list is sorted
//   by block and ends at the block beyond the end of the file.
//
// FoxPro .FPT (big-endian)
//   offset size  meaning
//        0    4  next free block (ceil(512 / block size) in a new file)
//        4    2  zeros (ignored when read)
//        6    2  block size
//        8  504  zeros
//   A memo's first block starts with {u32 block type (1: text), u32 text length}, then the
//   text, unpadded.
//
// A new file of every kind ends with one byte 0x1A behind its header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace tk::memo {

enum class MemoKind { Db3, Db4, Fpt };

inline constexpr uint8_t kEndMark = 0x1A;
inline constexpr uint32_t kDefaultBlockSize = 512;
inline constexpr uint32_t kMinBlockSize = 24;  // limits of a new dBASE IV or FoxPro file
inline constexpr uint32_t kMaxBlockSize = 16384;
// The header part of block 0 that new files write (at most one block of it for dBASE IV).
inline constexpr uint32_t kHeaderBytes = 512;

// dBASE III header.
inline constexpr uint32_t kDb3BlockSize = 512;
inline constexpr size_t kDb3NextFree = 0;
inline constexpr size_t kDb3Banner = 5;
inline constexpr char kDb3BannerText[] = "tabKIT Programmer's Library";  // 27 + NUL = 28 bytes
inline constexpr size_t kDb3TerminatorSize = 2;  // 0x1A 0x1A behind the text

// dBASE IV header.
inline constexpr size_t kDb4FreeHead = 0;
inline constexpr size_t kDb4Name = 8;
inline constexpr size_t kDb4NameSize = 8;
inline constexpr size_t kDb4Version = 18;
inline constexpr size_t kDb4BlockSize = 20;
inline constexpr size_t kDb4HeaderCopySize = 24;  // what an open table keeps of the header
inline constexpr uint16_t kDb4VersionValue = 0x0102;

// dBASE IV used-block header.
inline constexpr size_t kDb4UsedMarker = 0;
inline constexpr size_t kDb4UsedOffset = 2;
inline constexpr size_t kDb4UsedLength = 4;
inline constexpr size_t kDb4UsedHeaderSize = 8;
inline constexpr uint16_t kDb4UsedMarkerValue = 0xFFFF;
inline constexpr uint16_t kDb4TextOffset = 8;

// dBASE IV free run.
inline constexpr size_t kDb4RunNext = 0;
inline constexpr size_t kDb4RunCount = 4;
inline constexpr size_t kDb4RunSize = 8;

// FoxPro header.
inline constexpr size_t kFptNextFree = 0;
inline constexpr size_t kFptBlockSize = 6;
inline constexpr size_t kFptHeaderCopySize = 8;

// FoxPro block header.
inline constexpr size_t kFptBlockType = 0;
inline constexpr size_t kFptBlockLength = 4;
inline constexpr size_t kFptBlockHeaderSize = 8;
inline constexpr uint32_t kFptTypeText = 1;

// The block size a new dBASE IV or FoxPro file takes: the asked one within the limits,
// otherwise the default.
uint32_t NewFileBlockSize(int32_t asked, uint32_t defaultSize);

// ---- headers ---------------------------------------------------------------------------

struct Db3Header {
    uint32_t nextFree = 1;
};
struct Db4Header {
    uint32_t freeHead = 1;
    std::string name;  // at most 8 characters
    uint16_t version = kDb4VersionValue;
    uint16_t blockSize = kDefaultBlockSize;
};
struct FptHeader {
    uint32_t nextFree = 1;
    uint32_t blockSize = kDefaultBlockSize;
};

// Decoders take the first bytes of the file (at least 4, 24 and 8 bytes); a short span,
// or a block size of 0 in a dBASE IV or FoxPro header, is refused with TK_ERR_READ_HEADER.
Status DecodeDb3Header(std::span<const uint8_t> bytes, Db3Header* out);
Status DecodeDb4Header(std::span<const uint8_t> bytes, Db4Header* out);
Status DecodeFptHeader(std::span<const uint8_t> bytes, FptHeader* out);

// Encoders write every header field into the span (24 bytes for dBASE IV, 8 for FoxPro,
// 4 for dBASE III at least) and leave the other bytes alone.
void EncodeDb3Header(const Db3Header& h, std::span<uint8_t> bytes);
void EncodeDb4Header(const Db4Header& h, std::span<uint8_t> bytes);
void EncodeFptHeader(const FptHeader& h, std::span<uint8_t> bytes);

// The name field of a dBASE IV file: the last path component without its extension, cut
// to 8 characters.
std::string Db4NameOf(const std::string& tablePath);

// ---- new files -------------------------------------------------------------------------

// The complete bytes of a new memo file.  dBASE III: 512 header bytes and 0x1A.  dBASE IV:
// block 0 (the block size in bytes up to 512; above it 512 header bytes and zeros to the
// block size) with 0x1A at offset min(512, block size).  FoxPro: 512 header bytes and
// 0x1A.  The block size is used as given (callers choose it with NewFileBlockSize).
std::vector<uint8_t> NewDb3File();
std::vector<uint8_t> NewDb4File(const std::string& name, uint32_t blockSize);
std::vector<uint8_t> NewFptFile(uint32_t blockSize);

}  // namespace tk::memo
