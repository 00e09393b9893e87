// Memo file layouts, byte for byte, against files built by hand from the published layout.
#include "memo/memo_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memo/memo_block.h"

namespace tk::memo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(size_t n, char c = 'x')
{
    return Bytes(n, uint8_t(c));
}

TEST(MemoLayout, NewDb3FileIsHeaderAndEndMark)
{
    Bytes want(513, 0);
    // Everything not set below stays zero, so the comparison also catches a stray byte in the
    // header or a file that is not exactly 513 bytes long.
    want[0] = 1;  // next free block 1, little-endian
    const std::string banner = "tabKIT Programmer's Library";
    for (size_t i = 0; i < banner.size(); ++i) want[5 + i] = uint8_t(banner[i]);
    want[512] = 0x1A;
    EXPECT_EQ(NewDb3File(), want);
}

TEST(MemoLayout, NewDb4FileFollowsTheHeaderSizeRule)
{
    struct Case {
        uint32_t blockSize;
        size_t fileSize;
        size_t endMarkAt;
    };
    // Up to 512 the mark stands at the block size and the file ends just after it: 24 gives 25
    // bytes. Above 512 the mark stays at offset 512 and the file is padded to one whole block, so
    // 1024 gives 1024 bytes, not 513.
    const Case cases[] = {{24, 25, 24},      {64, 65, 64},      {512, 513, 512},
                          {1024, 1024, 512}, {4096, 4096, 512}, {16384, 16384, 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        Bytes want(c.fileSize, 0);
        want[0] = 1;  // free list head
        const char name[] = "ACCOUNTS";
        // The name field is bytes 8 to 15. ACCOUNTS fills it completely, so the copy stops at
        // eight and the literal's closing zero is left out.
        for (int i = 0; i < 8; ++i) want[8 + i] = uint8_t(name[i]);
        want[18] = 0x02;
        want[19] = 0x01;
        // The size is stored low byte first: 16384 is 0x4000, which gives 0x00 and then 0x40.
        want[20] = uint8_t(c.blockSize);
        want[21] = uint8_t(c.blockSize >> 8);
        want[c.endMarkAt] = 0x1A;
        EXPECT_EQ(NewDb4File("ACCOUNTS", c.blockSize), want);
    }
}

TEST(MemoLayout, Db4NameIsCutToEightCharacters)
{
    // The directory and the extension go first and the cut comes after: household has nine letters
    // and loses its last one, while a bare name such as notes passes unchanged.
    EXPECT_EQ(Db4NameOf("/data/home.dbf"), "home");
    EXPECT_EQ(Db4NameOf("/data/household.dbf"), "househol");
    EXPECT_EQ(Db4NameOf("notes"), "notes");
    const Bytes file = NewDb4File("househol", 512);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "househol");
    // A name shorter than the field is filled up with zeros, not with blanks.
    const Bytes shortName = NewDb4File("ab", 512);
    EXPECT_EQ(Bytes(shortName.begin() + 8, shortName.begin() + 16),
              (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0}));
}

TEST(MemoLayout, NewFptFileIsBigEndianHeaderAndEndMark)
{
    struct Case {
        uint32_t blockSize;
        uint32_t nextFree;  // ceil(512 / block size)
    };
    // The next free block is the first one that starts at or after byte 512. With 24-byte blocks,
    // 21 blocks end at 504, so the answer is 22; with 100-byte blocks, 5 end at 500, so it is 6.
    const Case cases[] = {{24, 22}, {64, 8}, {100, 6}, {512, 1}, {1024, 1}, {16384, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blockSize);
        // The length is 513 for every block size, even 16384; unlike the dBASE IV file, this one
        // is not padded to a whole block.
        Bytes want(513, 0);
        want[0] = uint8_t(c.nextFree >> 24);
        want[1] = uint8_t(c.nextFree >> 16);
        want[2] = uint8_t(c.nextFree >> 8);
        want[3] = uint8_t(c.nextFree);
        want[6] = uint8_t(c.blockSize >> 8);
        want[7] = uint8_t(c.blockSize);
        want[512] = 0x1A;
        EXPECT_EQ(NewFptFile(c.blockSize), want);
    }
}

TEST(MemoLayout, NewFileBlockSizeKeepsTheLimits)
{
    // Both limits, 24 and 16384, are themselves accepted. Anything outside them, zero and negative
    // sizes included, yields the second argument instead.
    EXPECT_EQ(NewFileBlockSize(23, 512), 512u);
    EXPECT_EQ(NewFileBlockSize(24, 512), 24u);
    EXPECT_EQ(NewFileBlockSize(16384, 512), 16384u);
    EXPECT_EQ(NewFileBlockSize(16385, 512), 512u);
    EXPECT_EQ(NewFileBlockSize(0, 1024), 1024u);
    EXPECT_EQ(NewFileBlockSize(-512, 64), 64u);
}

TEST(MemoLayout, BlockCountsAroundOneBlock)
{
    struct Case {
        uint32_t n;
        uint32_t db3, db4, fpt;  // blocks at 512 bytes a block
        uint32_t db4Advance;     // how far an append at the end moves the list's end
    };
    // dBASE III adds two end bytes to the text, so 510 still fits one block and 511 needs two. The
    // other kinds add an 8-byte header, which moves that step to 504 and 505. The advance is (n +
    // 8) / 512 + 1 in whole numbers: a text of 504 fills one block exactly, yet moves the end by
    // 2.
    const Case cases[] = {
        {1, 1, 1, 1, 1},    {100, 1, 1, 1, 1},  {504, 1, 1, 1, 2},  {505, 1, 2, 2, 2},
        {510, 1, 2, 2, 2},  {511, 2, 2, 2, 2},  {512, 2, 2, 2, 2},  {1016, 2, 2, 2, 3},
        {1017, 2, 3, 3, 3}, {1022, 2, 3, 3, 3}, {1023, 3, 3, 3, 3}, {32767, 65, 65, 65, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(Db3BlocksFor(c.n), c.db3);
        EXPECT_EQ(Db4BlocksFor(c.n, 512), c.db4);
        EXPECT_EQ(FptBlocksFor(c.n, 512), c.fpt);
        EXPECT_EQ(Db4AppendAdvance(c.n, 512), c.db4Advance);
    }
    EXPECT_EQ(FptBlocksFor(100, 64), 2u);
    // 16 + 8 fills a 24-byte block exactly; one more character takes a second block.
    EXPECT_EQ(Db4BlocksFor(16, 24), 1u);
    EXPECT_EQ(Db4BlocksFor(17, 24), 2u);
}

TEST(MemoLayout, RoomForRewritesAndRuns)
{
    // dBASE IV: the stored length raised to whole blocks, less the offset.
    Db4UsedHeader h;
    h.length = 108;
    EXPECT_EQ(Db4Room(h, 512), 504u);
    h.length = 512;
    EXPECT_EQ(Db4Room(h, 512), 504u);
    // 513 spills into a second block, so the room is 1024 - 8 = 1016, whereas exactly 512 above
    // stays within one block.
    h.length = 513;
    EXPECT_EQ(Db4Room(h, 512), 1016u);
    // A run takes a text when text + 16 lies within it.
    EXPECT_TRUE(Db4FitsRun(496, 512, 1));
    // 497 + 16 = 513 is one byte too many. Db4BlocksFor counts only 8 extra bytes, so texts of 497
    // to 504 need one block by that count and still do not fit a free run of one.
    EXPECT_FALSE(Db4FitsRun(497, 512, 1));
    EXPECT_TRUE(Db4FitsRun(1008, 512, 2));
    // FoxPro: size * (floor(old / size) + 1) - 8.
    EXPECT_EQ(FptRoom(100, 64), 120u);
    // An old length that is an exact multiple gains a further block: 64 * (2 + 1) - 8 = 184.
    EXPECT_EQ(FptRoom(128, 64), 184u);
    EXPECT_EQ(FptRoom(0, 512), 504u);
    // 100 characters at block 8 of a 64-byte file end at 620; the next free block is 10.
    EXPECT_EQ(FptNextFreeAfter(8 * 64 + 8 + 100, 64), 10u);
    EXPECT_EQ(FptNextFreeAfter(513, 512), 2u);
}

TEST(MemoLayout, StoredMemosOfEachKind)
{
    const Bytes text = Text(100, 'a');

    // Only the text and two end marks are encoded, 102 bytes here, with no padding to a block.
    Bytes db3 = text;
    db3.push_back(0x1A);
    db3.push_back(0x1A);
    EXPECT_EQ(EncodeDb3Memo(text), db3);

    Bytes db4(512, 0);
    // Marker 0xFFFF, text offset 8, then the length 0x6C = 108, which counts the 8 header bytes
    // along with the 100 of text. The rest of the block stays zero.
    const uint8_t used[] = {0xFF, 0xFF, 0x08, 0x00, 0x6C, 0x00, 0x00, 0x00};
    std::copy(std::begin(used), std::end(used), db4.begin());
    std::copy(text.begin(), text.end(), db4.begin() + 8);
    EXPECT_EQ(EncodeDb4Memo(text, 512), db4);
    EXPECT_EQ(EncodeDb4Memo(Text(504), 512).size(), 512u);
    EXPECT_EQ(EncodeDb4Memo(Text(505), 512).size(), 1024u);
    EXPECT_EQ(EncodeDb4Memo(Text(100), 64).size(), 128u);

    // Big-endian type 1 and length 100. This length counts the text alone, unlike the 108 of dBASE
    // IV, and the block is not padded.
    Bytes fpt(108, 'a');
    const uint8_t block[] = {0, 0, 0, 1, 0, 0, 0, 100};
    std::copy(std::begin(block), std::end(block), fpt.begin());
    EXPECT_EQ(EncodeFptMemo(text), fpt);
}

TEST(MemoLayout, StoredMemosDecodeBack)
{
    const Bytes db3 = EncodeDb3Memo(Text(510, 'q'));
    bool terminated = false;
    EXPECT_EQ(Db3TextLength(db3, &terminated), 510u);
    EXPECT_TRUE(terminated);
    // The flag is still true from the call before, so the check below proves that a text without
    // an end mark sets it to false.
    EXPECT_EQ(Db3TextLength(Text(20), &terminated), 20u);
    EXPECT_FALSE(terminated);
    // A single mark ends the text, even at the very start, and what follows it is ignored. The
    // flag argument may be left out.
    EXPECT_EQ(Db3TextLength(Bytes{0x1A, 'a'}), 0u);

    const Bytes db4 = EncodeDb4Memo(Text(511), 512);
    Db4UsedHeader h;
    ASSERT_TRUE(DecodeDb4UsedHeader(db4, &h).ok());
    EXPECT_EQ(h.length, 519u);
    EXPECT_EQ(h.TextLength(), 511u);

    // 40000 is more than a signed 16-bit number holds, so the length must survive in a wider
    // field.
    const Bytes fpt = EncodeFptMemo(Text(40000));
    FptBlockHeader f;
    ASSERT_TRUE(DecodeFptBlockHeader(fpt, &f).ok());
    EXPECT_EQ(f.type, 1u);
    EXPECT_EQ(f.length, 40000u);

    Bytes run(8);
    EncodeDb4FreeRun(Db4FreeRun{7, 3}, run);
    EXPECT_EQ(run, (Bytes{7, 0, 0, 0, 3, 0, 0, 0}));
    Db4FreeRun back;
    ASSERT_TRUE(DecodeDb4FreeRun(run, &back).ok());
    EXPECT_EQ(back.next, 7u);
    EXPECT_EQ(back.count, 3u);
    EXPECT_FALSE(DecodeDb4FreeRun(Bytes(7), &back).ok());
}

TEST(MemoLayout, HeadersDecodeWhatTheyEncode)
{
    Db3Header d3;
    ASSERT_TRUE(DecodeDb3Header(NewDb3File(), &d3).ok());
    EXPECT_EQ(d3.nextFree, 1u);

    Db4Header d4;
    ASSERT_TRUE(DecodeDb4Header(NewDb4File("NOTES", 1024), &d4).ok());
    EXPECT_EQ(d4.freeHead, 1u);
    EXPECT_EQ(d4.name, "NOTES");
    EXPECT_EQ(d4.version, 0x0102);
    EXPECT_EQ(d4.blockSize, 1024);

    FptHeader fp;
    ASSERT_TRUE(DecodeFptHeader(NewFptFile(64), &fp).ok());
    EXPECT_EQ(fp.nextFree, 8u);
    EXPECT_EQ(fp.blockSize, 64u);

    // The 0xEE filling shows which bytes the encoder writes: 0 to 3 and 6 to 7 change, while 4 and
    // 5 keep what they held.
    Bytes raw(24, 0xEE);
    fp.nextFree = 0x01020304;
    fp.blockSize = 0x0200;
    EncodeFptHeader(fp, raw);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 8), (Bytes{1, 2, 3, 4, 0xEE, 0xEE, 2, 0}));
}

TEST(MemoLayout, DamagedHeadersAreRefused)
{
    Db4Header d4;
    Bytes db4 = NewDb4File("X", 512);
    // A block size of zero is refused when the header is decoded, before it can reach any block
    // arithmetic.
    db4[20] = db4[21] = 0;
    EXPECT_EQ(DecodeDb4Header(db4, &d4).code(), TK_ERR_READ_HEADER);
    EXPECT_EQ(DecodeDb4Header(Bytes(23), &d4).code(), TK_ERR_READ_HEADER);

    FptHeader fp;
    Bytes fpt = NewFptFile(64);
    fpt[6] = fpt[7] = 0;
    EXPECT_EQ(DecodeFptHeader(fpt, &fp).code(), TK_ERR_READ_HEADER);
    EXPECT_EQ(DecodeFptHeader(Bytes(7), &fp).code(), TK_ERR_READ_HEADER);

    Db3Header d3;
    EXPECT_EQ(DecodeDb3Header(Bytes(3), &d3).code(), TK_ERR_READ_HEADER);

    struct Case {
        const char* what;
        Bytes block;
    };
    // The first entry is a well-formed free run, told from a used memo only by the missing 0xFFFF
    // marker. A length of 7 is refused because the length includes the 8 header bytes, and
    // subtracting the offset from it would go below zero.
    const Case cases[] = {
        {"free run, not a used memo", {2, 0, 0, 0, 1, 0, 0, 0}},
        {"marker 0xFFFE", {0xFE, 0xFF, 8, 0, 20, 0, 0, 0}},
        {"offset 0", {0xFF, 0xFF, 0, 0, 20, 0, 0, 0}},
        {"offset 16", {0xFF, 0xFF, 16, 0, 20, 0, 0, 0}},
        {"length below the offset", {0xFF, 0xFF, 8, 0, 7, 0, 0, 0}},
        {"short", {0xFF, 0xFF, 8, 0, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Db4UsedHeader h;
        EXPECT_EQ(DecodeDb4UsedHeader(c.block, &h).code(), TK_ERR_NO_FIELD);
    }
    // A length equal to the offset is the lowest accepted value and means an empty text.
    Db4UsedHeader empty;
    EXPECT_TRUE(DecodeDb4UsedHeader(Bytes{0xFF, 0xFF, 8, 0, 8, 0, 0, 0}, &empty).ok());
    EXPECT_EQ(empty.TextLength(), 0u);
}

}  // namespace
}  // namespace tk::memo
