/*
 * Computes block counts and converts memos and their headers to and from stored bytes, without
 * touching a file. Sums that add a header or end marks to a text length are made in 64 bits, so a
 * length near the 32-bit limit does not wrap before the division. The decoders check the size of
 * their input and fill the result only on success, while the header encoders write without a check
 * and need a large enough span.
 */
#include "memo/memo_block.h"

#include <algorithm>
#include <cstring>

#include "base/coding.h"
#include "memo/memo_layout.h"

namespace tk::memo {

uint32_t Db3BlocksFor(uint32_t n)
{
    // A text of 510 bytes fills one block with its marks; 511 bytes take two.
    return CeilDiv(uint64_t(n) + kDb3TerminatorSize, kDb3BlockSize);
}

std::vector<uint8_t> EncodeDb3Memo(std::span<const uint8_t> text)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    out.insert(out.end(), kDb3TerminatorSize, kEndMark);
    return out;
}

uint32_t Db3TextLength(std::span<const uint8_t> bytes, bool* terminated)
{
    auto end = std::find(bytes.begin(), bytes.end(), kEndMark);
    if (terminated) *terminated = end != bytes.end();
    return uint32_t(end - bytes.begin());
}

uint32_t Db4BlocksFor(uint32_t n, uint32_t blockSize)
{
    return CeilDiv(uint64_t(n) + kDb4UsedHeaderSize, blockSize);
}

uint32_t Db4AppendAdvance(uint32_t n, uint32_t blockSize)
{
    // With 512-byte blocks, 503 bytes advance by 1, but 504 bytes advance by 2 although
    // Db4BlocksFor gives 1.
    return uint32_t((uint64_t(n) + kDb4UsedHeaderSize) / blockSize + 1);
}

bool Db4FitsRun(uint32_t n, uint32_t blockSize, uint32_t count)
{
    // Two 512-byte blocks take a text of up to 1,008 bytes, as 1,008 + 16 = 1,024.
    return uint64_t(n) + kDb4UsedHeaderSize + kDb4RunSize <= uint64_t(blockSize) * count;
}

uint32_t Db4Room(const Db4UsedHeader& h, uint32_t blockSize)
{
    // A stored length of 600 with 512-byte blocks covers two blocks, which leaves 1,024 - 8 =
    // 1,016 text bytes.
    return uint32_t(uint64_t(CeilDiv(h.length, blockSize)) * blockSize - h.offset);
}

Status DecodeDb4UsedHeader(std::span<const uint8_t> bytes, Db4UsedHeader* out)
{
    if (bytes.size() < kDb4UsedHeaderSize) return Status::Corrupt(TK_ERR_NO_FIELD);
    Db4UsedHeader h;
    h.marker = coding::GetLe16(bytes.data() + kDb4UsedMarker);
    h.offset = coding::GetLe16(bytes.data() + kDb4UsedOffset);
    h.length = coding::GetLe32(bytes.data() + kDb4UsedLength);
    // A length below the offset would make TextLength wrap to a huge number.
    if (h.marker != kDb4UsedMarkerValue || h.offset != kDb4TextOffset || h.length < h.offset)
        return Status::Corrupt(TK_ERR_NO_FIELD);
    *out = h;
    return Status::Ok();
}

void EncodeDb4UsedHeader(const Db4UsedHeader& h, std::span<uint8_t> bytes)
{
    coding::PutLe16(bytes.data() + kDb4UsedMarker, h.marker);
    coding::PutLe16(bytes.data() + kDb4UsedOffset, h.offset);
    coding::PutLe32(bytes.data() + kDb4UsedLength, h.length);
}

std::vector<uint8_t> EncodeDb4Memo(std::span<const uint8_t> text, uint32_t blockSize)
{
    std::vector<uint8_t> out(size_t(Db4BlocksFor(uint32_t(text.size()), blockSize)) * blockSize, 0);
    Db4UsedHeader h;
    h.length = uint32_t(text.size()) + kDb4TextOffset;
    EncodeDb4UsedHeader(h, out);
    std::copy(text.begin(), text.end(), out.begin() + kDb4UsedHeaderSize);
    return out;
}

Status DecodeDb4FreeRun(std::span<const uint8_t> bytes, Db4FreeRun* out)
{
    // A free run has no marker to test, so only short input is refused.
    if (bytes.size() < kDb4RunSize) return Status::Corrupt();
    out->next = coding::GetLe32(bytes.data() + kDb4RunNext);
    out->count = coding::GetLe32(bytes.data() + kDb4RunCount);
    return Status::Ok();
}

void EncodeDb4FreeRun(const Db4FreeRun& run, std::span<uint8_t> bytes)
{
    coding::PutLe32(bytes.data() + kDb4RunNext, run.next);
    coding::PutLe32(bytes.data() + kDb4RunCount, run.count);
}

uint32_t FptBlocksFor(uint32_t n, uint32_t blockSize)
{
    return CeilDiv(uint64_t(n) + kFptBlockHeaderSize, blockSize);
}

uint32_t FptRoom(uint32_t oldLength, uint32_t blockSize)
{
    // The division leaves out the 8 header bytes, so the room can be less than the memo occupies:
    // an old length of 60 with 64-byte blocks gives 56, though its 68 bytes span two blocks.
    return uint32_t(uint64_t(oldLength / blockSize + 1) * blockSize - kFptBlockHeaderSize);
}

uint32_t FptNextFreeAfter(uint64_t fileSize, uint32_t blockSize)
{
    // With 512-byte blocks, a file of 1,000 bytes gives block 2, and one of exactly 1,024 gives 3.
    return uint32_t(fileSize / blockSize + 1);
}

Status DecodeFptBlockHeader(std::span<const uint8_t> bytes, FptBlockHeader* out)
{
    if (bytes.size() < kFptBlockHeaderSize) return Status::Corrupt(TK_ERR_NO_VALUE);
    out->type = coding::GetBe32(bytes.data() + kFptBlockType);
    out->length = coding::GetBe32(bytes.data() + kFptBlockLength);
    return Status::Ok();
}

void EncodeFptBlockHeader(const FptBlockHeader& h, std::span<uint8_t> bytes)
{
    coding::PutBe32(bytes.data() + kFptBlockType, h.type);
    coding::PutBe32(bytes.data() + kFptBlockLength, h.length);
}

std::vector<uint8_t> EncodeFptMemo(std::span<const uint8_t> text)
{
    std::vector<uint8_t> out(kFptBlockHeaderSize + text.size());
    EncodeFptBlockHeader(FptBlockHeader{kFptTypeText, uint32_t(text.size())}, out);
    std::copy(text.begin(), text.end(), out.begin() + kFptBlockHeaderSize);
    return out;
}

}  // namespace tk::memo
