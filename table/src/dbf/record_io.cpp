// Whole-record transfers between the table file and the record buffer.
#include <cstring>

#include "dbf/header.h"
#include "dbf/table.h"

namespace tk {
namespace {

bool InRange(DbfTable* table, int32_t n)
{
    if (n >= 1 && n <= table->recordCount) return true;
    return HeaderReload(table).ok() && n >= 1 && n <= table->recordCount;
}

}  // namespace

bool RecordFetch(DbfTable* table, int32_t n, uint8_t* into)
{
    if (!InRange(table, n)) return false;
    const int64_t length = uint16_t(table->recordLength);
    return os::ReadAt(table->tableFile.get(), into, size_t(length), RecordPosition(table, n)) ==
           length;
}

uint64_t RecordPosition(const DbfTable* table, int32_t n)
{
    return dbf::RecordOffset(uint16_t(table->headerLength), uint16_t(table->recordLength), n);
}

// A failed or short read is reported and changes neither the cursor nor the buffer:
// a stale buffer is never passed off as record n, nor a half-read one as the
// current record (which a later write would store).
int32_t RecordLoad(DbfTable* table, int32_t n)
{
    // A control block made without the spare buffer reads in place.
    uint8_t* into = table->incoming.empty() ? table->record.data() : table->incoming.data();
    if (!RecordFetch(table, n, into)) return -1;
    const size_t length = size_t(uint16_t(table->recordLength));
    if (into != table->record.data()) std::memcpy(table->record.data(), into, length);
    table->recno = n;
    table->noRecord = false;
    return n;
}

}  // namespace tk
