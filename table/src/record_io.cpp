// Whole-record transfers between the table file and the record buffer.
#include "memo_hooks.h"
#include "table.h"
#include "table_header.h"

namespace tk {
namespace {

bool InRange(DbfTable* table, int32_t n)
{
    if (n >= 1 && n <= table->recordCount) return true;
    return HeaderReload(table) == 0 && n >= 1 && n <= table->recordCount;
}

}  // namespace

uint64_t RecordPosition(const DbfTable* table, int32_t n)
{
    return dbf::RecordOffset(uint16_t(table->headerLength), uint16_t(table->recordLength), n);
}

int RecordReadCurrent(DbfTable* table, uint8_t* buffer)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    return os::Read(table->tableFile, buffer, length) == int64_t(length) ? 0 : -1;
}

int RecordWriteCurrent(DbfTable* table)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    if (os::WriteAt(table->tableFile, table->record, length, RecordPosition(table, table->recno)) !=
        int64_t(length))
        return -1;
    table->dirty = 1;
    return 0;
}

// A failed or short read is reported and does not move the cursor, so a stale
// buffer is never passed off as record n.
int32_t RecordLoad(DbfTable* table, int32_t n)
{
    if (!InRange(table, n)) return -1;
    const size_t length = size_t(uint16_t(table->recordLength));
    if (os::ReadAt(table->tableFile, table->record, length, RecordPosition(table, n)) != int64_t(length))
        return -1;
    table->recno = n;
    table->noRecord = false;
    return n;
}

}  // namespace tk
