/*
 * Translates the headers of the three memo file kinds between raw bytes and structs, and builds
 * the byte images of new memo files. It works in memory only; reading and writing the file is left
 * to the callers. The decoders check the span's length before reading and leave the output
 * untouched when they fail. The encoders check nothing, so the caller must supply a span that is
 * long enough. New images start as zeroed vectors, then take an encoded header and the end mark.
 */
#include "memo/memo_layout.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"
#include "dbf/path.h"

namespace tk::memo {

uint32_t NewFileBlockSize(int32_t asked, uint32_t defaultSize)
{
    // Compared as signed numbers, so a negative request takes the default instead of wrapping to a
    // huge size. Both limits are accepted: 24 and 16384 pass, 0 and 20000 do not.
    if (asked >= int32_t(kMinBlockSize) && asked <= int32_t(kMaxBlockSize)) return uint32_t(asked);
    return defaultSize;
}

Status DecodeDb3Header(std::span<const uint8_t> bytes, Db3Header* out)
{
    if (bytes.size() < kDb3NextFree + 4) return Status::Corrupt(TK_ERR_READ_HEADER);
    out->nextFree = coding::GetLe32(bytes.data() + kDb3NextFree);
    return Status::Ok();
}

Status DecodeDb4Header(std::span<const uint8_t> bytes, Db4Header* out)
{
    if (bytes.size() < kDb4HeaderCopySize) return Status::Corrupt(TK_ERR_READ_HEADER);
    const uint8_t* p = bytes.data();
    Db4Header h;
    h.freeHead = coding::GetLe32(p + kDb4FreeHead);
    const uint8_t* name = p + kDb4Name;
    // A name that fills all 8 bytes has no NUL, so the search is bounded by the field.
    const void* nul = std::memchr(name, 0, kDb4NameSize);
    size_t nameLength = nul ? size_t(static_cast<const uint8_t*>(nul) - name) : kDb4NameSize;
    h.name.assign(reinterpret_cast<const char*>(name), nameLength);
    h.version = coding::GetLe16(p + kDb4Version);
    h.blockSize = coding::GetLe16(p + kDb4BlockSize);
    // Other writers put other values in the version field; only a block size of 0 makes
    // the file unusable (every block address divides or multiplies by it).
    if (h.blockSize == 0) return Status::Corrupt(TK_ERR_READ_HEADER);
    *out = std::move(h);
    return Status::Ok();
}

Status DecodeFptHeader(std::span<const uint8_t> bytes, FptHeader* out)
{
    if (bytes.size() < kFptHeaderCopySize) return Status::Corrupt(TK_ERR_READ_HEADER);
    FptHeader h;
    h.nextFree = coding::GetBe32(bytes.data() + kFptNextFree);
    h.blockSize = coding::GetBe16(bytes.data() + kFptBlockSize);
    if (h.blockSize == 0) return Status::Corrupt(TK_ERR_READ_HEADER);
    *out = h;
    return Status::Ok();
}

void EncodeDb3Header(const Db3Header& h, std::span<uint8_t> bytes)
{
    coding::PutLe32(bytes.data() + kDb3NextFree, h.nextFree);
}

void EncodeDb4Header(const Db4Header& h, std::span<uint8_t> bytes)
{
    uint8_t* p = bytes.data();
    coding::PutLe32(p + kDb4FreeHead, h.freeHead);
    // Cleared first because a name shorter than 8 bytes must be NUL-filled.
    std::memset(p + kDb4Name, 0, kDb4NameSize);
    std::memcpy(p + kDb4Name, h.name.data(), std::min(h.name.size(), kDb4NameSize));
    coding::PutLe16(p + kDb4Version, h.version);
    coding::PutLe16(p + kDb4BlockSize, h.blockSize);
}

void EncodeFptHeader(const FptHeader& h, std::span<uint8_t> bytes)
{
    coding::PutBe32(bytes.data() + kFptNextFree, h.nextFree);
    // The field holds 16 bits, so a block size above 65535 would lose its high bits here.
    coding::PutBe16(bytes.data() + kFptBlockSize, uint16_t(h.blockSize));
}

std::string Db4NameOf(const std::string& tablePath)
{
    std::string base(path::LastComponent(tablePath));
    // The directory is already gone, so a dot in its name cannot be mistaken for the extension's.
    // Only the last dot counts: a.b.dbf gives a.b.
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos) base.resize(dot);
    if (base.size() > kDb4NameSize) base.resize(kDb4NameSize);
    return base;
}

std::vector<uint8_t> NewDb3File()
{
    std::vector<uint8_t> file(kHeaderBytes + 1, 0);
    EncodeDb3Header(Db3Header{}, file);
    std::memcpy(file.data() + kDb3Banner, kDb3BannerText, sizeof kDb3BannerText);
    file[kHeaderBytes] = kEndMark;
    return file;
}

std::vector<uint8_t> NewDb4File(const std::string& name, uint32_t blockSize)
{
    // Block 0 is written whole; the end mark follows the header bytes, which for a block
    // above 512 bytes lies inside block 0 rather than behind it.  Blocks too small for the
    // header (which no new file has, but a zap keeps) still get the whole header.
    const uint32_t endAt =
        std::max(std::min(blockSize, kHeaderBytes), uint32_t(kDb4HeaderCopySize));
    // Block size 512 gives 513 bytes with the mark last; 1024 gives 1024 bytes with the mark at
    // 512; 16 gives 25 bytes with the mark at 24.
    std::vector<uint8_t> file(std::max<size_t>(blockSize, endAt + 1), 0);
    Db4Header h;
    h.name = name.substr(0, kDb4NameSize);
    h.blockSize = uint16_t(blockSize);
    EncodeDb4Header(h, file);
    file[endAt] = kEndMark;
    return file;
}

std::vector<uint8_t> NewFptFile(uint32_t blockSize)
{
    std::vector<uint8_t> file(kHeaderBytes + 1, 0);
    FptHeader h;
    h.blockSize = blockSize;
    // Rounded up so that the first memo starts no earlier than byte 512: block size 24 gives block
    // 22, at byte 528. A block size of 0 would divide by zero.
    h.nextFree = (kHeaderBytes + blockSize - 1) / blockSize;
    EncodeFptHeader(h, file);
    file[kHeaderBytes] = kEndMark;
    return file;
}

}  // namespace tk::memo
