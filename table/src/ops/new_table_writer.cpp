// Bulk filling of a new table (see new_table_writer.h).
#include "ops/new_table_writer.h"

#include <algorithm>

#include "dbf/header.h"

namespace tk::ops {
namespace {
// Gathers record images in a buffer and writes it out whenever it is full. The caller fills what
// Next gives and then calls Commit, for one record after another; Finish must follow the last, as
// it writes the remainder and only then sets the table's record count.
constexpr size_t kChunkBytes = size_t(1) << 20;
}

NewTableWriter::NewTableWriter(DbfTable* table)
    : table_(table), length_(size_t(uint16_t(table->recordLength)))
{
    // Rounded down to whole records, so that filled_ meets the size exactly: length 100 gives
    // 10485 records, 1048500 bytes.
    chunk_.resize(std::max<size_t>(1, kChunkBytes / length_) * length_);
}

uint8_t* NewTableWriter::Next()
{
    return chunk_.data() + filled_;
}

Status NewTableWriter::Commit()
{
    if (count_ == INT32_MAX) return Status::Invalid();
    filled_ += length_;
    ++count_;
    if (filled_ < chunk_.size()) return Status::Ok();
    const Status written = WritePending();
    if (!written.ok()) CutBack();
    return written;
}

Status NewTableWriter::WritePending()
{
    if (filled_ == 0) return Status::Ok();
    const uint64_t at = RecordPosition(table_, written_ + 1);
    if (os::WriteAt(table_->tableFile.get(), chunk_.data(), filled_, at) != int64_t(filled_))
        return Status::Io();
    written_ = count_;
    filled_ = 0;
    return Status::Ok();
}

Status NewTableWriter::Finish()
{
    const Status written = WriteAll();
    if (written.ok()) return os::Flush(table_->tableFile.get());
    CutBack();
    return written;
}

// Nothing was counted: the table is cut back to no records and its end mark.
void NewTableWriter::CutBack()
{
    const uint64_t start = RecordPosition(table_, 1);
    const uint8_t mark = dbf::kFileEnd;
    (void)os::SetFileSize(table_->tableFile.get(), start);
    (void)os::WriteAt(table_->tableFile.get(), &mark, 1, start);
    table_->recordCount = 0;
    ReadAheadDrop(table_);
}

Status NewTableWriter::WriteAll()
{
    TK_TRY(WritePending());
    const uint8_t mark = dbf::kFileEnd;
    const uint64_t end = RecordPosition(table_, count_ + 1);
    if (os::WriteAt(table_->tableFile.get(), &mark, 1, end) != 1) return Status::Io();
    TK_TRY(os::SetFileSize(table_->tableFile.get(), end + 1));
    table_->recordCount = count_;
    ReadAheadDrop(table_);
    table_->dirty = 1;
    return HeaderWrite(table_, 0);
}

}  // namespace tk::ops
