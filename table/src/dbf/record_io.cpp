// Whole-record transfers between the table file and the record buffer.
#include <algorithm>
#include <cstring>
#include <new>

#include "dbf/header.h"
#include "dbf/table.h"

namespace tk {
namespace {

constexpr size_t kAheadBytes = size_t(32) << 10;  // bytes of records read ahead at once

bool InRange(DbfTable* table, int32_t n)
{
    if (n >= 1 && n <= table->recordCount) return true;
    return HeaderReload(table).ok() && n >= 1 && n <= table->recordCount;
}

// Exclusive opens: record n from the read-ahead block, or, when it follows (or
// precedes) the record read last, from a new block read in the direction of travel.
// Random reads go on reading one record each.  False when n was not copied.
bool FromReadAhead(DbfTable* table, int32_t n, uint8_t* into)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    const int32_t last = table->lastFetched;
    table->lastFetched = n;
    if (table->aheadCount == 0 || n < table->aheadFirst ||
        n - table->aheadFirst >= table->aheadCount) {
        table->aheadCount = 0;
        const bool forward = n == last + 1, backward = n == last - 1;
        const int32_t fit = int32_t(std::max<size_t>(1, kAheadBytes / length));
        if (!forward && !backward) return false;
        const int32_t first = forward ? n : std::max(1, n - fit + 1);
        const int32_t count = std::min(fit, table->recordCount - first + 1);
        if (count < 2) return false;
        try {
            table->ahead.resize(size_t(count) * length);
        } catch (const std::bad_alloc&) {
            return false;  // the single read goes on without the block
        }
        const int64_t got = os::ReadAt(table->tableFile.get(), table->ahead.data(),
                                       size_t(count) * length, RecordPosition(table, first));
        const int32_t whole = got < 0 ? 0 : int32_t(uint64_t(got) / length);
        if (n - first >= whole) return false;
        table->aheadFirst = first;
        table->aheadCount = whole;
    }
    std::memcpy(into, table->ahead.data() + size_t(n - table->aheadFirst) * length, length);
    return true;
}

}  // namespace

bool RecordFetch(DbfTable* table, int32_t n, uint8_t* into)
{
    if (!InRange(table, n)) return false;
    if (table->openMode == TK_OPEN_EXCLUSIVE && FromReadAhead(table, n, into)) return true;
    const int64_t length = uint16_t(table->recordLength);
    return os::ReadAt(table->tableFile.get(), into, size_t(length), RecordPosition(table, n)) ==
           length;
}

void RecordStored(DbfTable* table, int32_t n, size_t offset, const uint8_t* bytes, size_t count)
{
    if (table->aheadCount == 0 || n < table->aheadFirst ||
        n - table->aheadFirst >= table->aheadCount)
        return;
    const size_t length = size_t(uint16_t(table->recordLength));
    std::memcpy(table->ahead.data() + size_t(n - table->aheadFirst) * length + offset, bytes,
                count);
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
