// The write and append paths when something goes wrong or a key depends on the
// record number: keys that use RECNO(), a full disk during an append, a stored record
// that cannot be read before its rewrite, a refused header lock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "index_fixture.h"
#include "io_fault.h"
#include "ops/new_table_writer.h"
#include "os/os.h"
#include "table_fixture.h"
#include "xbase_dump.h"

namespace {

using tk::os::IoOp;
using tktest::IoFault;

class WriteFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = tktest::CreateTable(path, tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        for (const char* name : {"ALPHA", "BRAVO", "CHARLIE"}) tktest::AppendNamed(t, name);
    }
    void TearDown() override
    {
        if (t) DbfClose(t);
    }
    uint64_t ExpectedSize(int32_t count) const
    {
        return uint64_t(t->headerLength) + uint64_t(t->recordLength) * uint64_t(count) + 1;
    }
    void ExpectFileHoldsExactly(int32_t count)
    {
        const std::vector<uint8_t> bytes = tktest::ReadBytes(path);
        ASSERT_EQ(bytes.size(), ExpectedSize(count));
        EXPECT_EQ(bytes.back(), 0x1A);
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, count);
    }

    tktest::TempDir dir;
    std::string path = dir / "w.dbf";
    DbfTable* t = nullptr;
};

std::string Recno5(int32_t n)
{
    char text[8];
    std::snprintf(text, sizeof text, "%5d", n);
    return text;
}

// Every key is evaluated with RECNO() giving the record being keyed, whatever the
// current record is: a written append, blank appends, and a rewrite of another record.
TEST_F(WriteFaults, RecnoKeysFollowTheRecordTheyKey)
{
    ASSERT_EQ(IndexCreate(t, (dir / "RN").c_str(), "STR(RECNO(),5)", TK_INDEX_NDX), 0);
    ASSERT_EQ(DbfGo(t, 1), 1);
    tktest::PutField(t, 0, "DELTA");
    ASSERT_EQ(DbfWriteRec(t, 0), 0);
    ASSERT_EQ(DbfGo(t, 4), 4);
    ASSERT_EQ(DbfAppendMultiple(t, 2), 5);
    ASSERT_EQ(DbfAppend(t), 7);
    ASSERT_EQ(DbfGo(t, 1), 1);
    tktest::PutField(t, 0, "ECHO");
    ASSERT_EQ(DbfWriteRec(t, 2), 0);
    ASSERT_EQ(DbfGo(t, 7), 7);
    tktest::PutField(t, 0, "FOXTROT");
    ASSERT_EQ(DbfWriteRec(t, 3), 0);

    const std::vector<int32_t> inOrder{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(idxtest::Walk(t), inOrder);
    std::vector<std::pair<std::string, int32_t>> stored;
    for (int32_t n : inOrder) stored.emplace_back(Recno5(n), n);
    ASSERT_EQ(IndexClose(t, 0), 0);
    if (tktest::HaveXBase()) {
        EXPECT_EQ(tktest::Dump(dir / "RN.Ndx"), stored);
    }
}

// A multi-record append that meets a full disk part way leaves the file as it was:
// no records beyond the count, and the end mark right after the last counted one.
TEST_F(WriteFaults, AFullDiskCutsAFailedAppendBack)
{
    const uint64_t before = ExpectedSize(3);
    struct Case {
        const char* what;
        uint64_t room;  // bytes the disk takes beyond the file's size
        int32_t records;
    } cases[] = {
        {"many blank records, full inside the second chunk", 80'000, 5'000},
        {"many blank records, no room for the end mark", uint64_t(t->recordLength) * 10 - 1, 10},
        {"one written record", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            IoFault fault(t->tableFile.get());
            fault.DiskFullAt(before + c.room);
            if (c.records > 0) {
                EXPECT_EQ(DbfAppendMultiple(t, c.records), -1);
            } else {
                DbfClearRecBuf(t);
                tktest::PutField(t, 0, "FULL");
                EXPECT_EQ(DbfWriteRec(t, 0), -1);
                EXPECT_EQ(tktest::GetField(t, 0), "FULL      ") << "the buffer is kept";
            }
            EXPECT_GT(fault.calls(IoOp::Write), 0);
        }
        EXPECT_EQ(DbfReccount(t), 3);
        ASSERT_NO_FATAL_FAILURE(ExpectFileHoldsExactly(3));
    }
    EXPECT_EQ(tktest::AppendNamed(t, "AFTER"), 4);
    ASSERT_NO_FATAL_FAILURE(ExpectFileHoldsExactly(4));
}

// A rewrite whose stored record cannot be read writes nothing: its old keys are not
// known, so the index would keep them for the new contents.
TEST_F(WriteFaults, ARewriteWhoseStoredRecordCannotBeReadWritesNothing)
{
    ASSERT_EQ(IndexCreate(t, (dir / "NAME").c_str(), "NAME", TK_INDEX_NDX), 0);
    const std::vector<int32_t> orderBefore = idxtest::Walk(t);
    const std::vector<uint8_t> bytesBefore = tktest::ReadBytes(path);
    ASSERT_EQ(DbfGo(t, 2), 2);
    tktest::PutField(t, 0, "ZULU");
    {
        IoFault fault(t->tableFile.get());
        fault.FailNth(IoOp::Read, 1, EIO);
        EXPECT_EQ(DbfWriteRec(t, 2), -1);
        EXPECT_EQ(fault.calls(IoOp::Write), 0);
    }
    EXPECT_EQ(tktest::ReadBytes(path), bytesBefore);
    EXPECT_EQ(idxtest::Walk(t), orderBefore);
    // With the read back the same rewrite goes through and moves the key.
    ASSERT_EQ(DbfGo(t, 2), 2);
    tktest::PutField(t, 0, "ZULU");
    ASSERT_EQ(DbfWriteRec(t, 2), 0);
    EXPECT_EQ(idxtest::Walk(t), (std::vector<int32_t>{1, 3, 2}));
    ASSERT_EQ(IndexClose(t, 0), 0);
    if (tktest::HaveXBase()) {
        EXPECT_EQ(tktest::Dump(dir / "NAME.Ndx"), (std::vector<std::pair<std::string, int32_t>>{
                                                      {"ALPHA", 1}, {"CHARLIE", 3}, {"ZULU", 2}}));
    }
}

// Another handle holds the header lock: an append gives up after its tries and gives
// -1, writing nothing.  In open mode 4 appends take no header lock and go on.
TEST_F(WriteFaults, AnAppendRefusedTheHeaderLockWritesNothing)
{
    const int previous = tk::os::SetHeaderLockTimeoutMs(5);
    int16_t status = 1;
    DbfTable* holder = DbfOpen(path.c_str(), TK_OPEN_SHARED, &status);
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(tk::os::LockRange(holder->tableFile.get(), 0, uint16_t(t->headerLength), 0).ok());

    DbfClearRecBuf(t);
    tktest::PutField(t, 0, "REFUSED");
    EXPECT_EQ(DbfWriteRec(t, 0), -1);
    EXPECT_EQ(DbfAppend(t), -1);
    EXPECT_EQ(DbfAppendMultiple(t, 3), -1);
    EXPECT_EQ(DbfAllocRec(t, 0, 1), -1);
    EXPECT_EQ(DbfReccount(t), 3);
    ASSERT_NO_FATAL_FAILURE(ExpectFileHoldsExactly(3));

    DbfTable* free = DbfOpen(path.c_str(), TK_OPEN_NOHDRLOCK, &status);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(tktest::AppendNamed(free, "MODE4"), 4);
    EXPECT_EQ(DbfAppendMultiple(free, 2), 5);
    EXPECT_EQ(DbfClose(free), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectFileHoldsExactly(6));

    ASSERT_TRUE(tk::os::UnlockRange(holder->tableFile.get(), 0, uint16_t(t->headerLength)).ok());
    EXPECT_EQ(tktest::AppendNamed(t, "GRANTED"), 7);
    ASSERT_EQ(DbfGo(t, 4), 4);
    EXPECT_EQ(tktest::GetField(t, 0), "MODE4     ");
    DbfClose(holder);
    tk::os::SetHeaderLockTimeoutMs(previous);
}

// The bulk writer of the table operations (pack, sort) meets a full disk: nothing is
// counted and the file is cut back to its header and end mark, whether the failure
// comes with a full chunk or with the last write.
TEST_F(WriteFaults, AFullDiskCutsTheBulkWriterBackToAnEmptyTable)
{
    const int perChunk = int((size_t(1) << 20) / size_t(t->recordLength));  // the writer's chunk
    const uint64_t room = uint64_t(perChunk + 5) * uint64_t(t->recordLength);
    DbfClose(t);
    t = nullptr;
    for (const int records : {2 * perChunk + 5, perChunk + 10}) {
        SCOPED_TRACE(records);
        std::remove(path.c_str());
        t = tktest::CreateTable(path, tktest::SampleFields());
        ASSERT_NE(t, nullptr);
        {
            IoFault fault(t->tableFile.get());
            fault.DiskFullAt(ExpectedSize(0) + room);
            tk::ops::NewTableWriter writer(t);
            tk::Status status = tk::Status::Ok();
            for (int i = 0; i < records && status.ok(); ++i) {
                std::memset(writer.Next(), ' ', size_t(t->recordLength));
                status = writer.Commit();
            }
            if (status.ok()) status = writer.Finish();
            EXPECT_FALSE(status.ok());
        }
        ASSERT_NO_FATAL_FAILURE(ExpectFileHoldsExactly(0));
        DbfClose(t);
        t = nullptr;
    }
}

}  // namespace
