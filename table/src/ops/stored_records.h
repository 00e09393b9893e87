// Reading a table's stored records in physical order, a large chunk at a time, under the
// table's file lock: the passes of the pack and the sort, which read every record once
// and need neither the cursor nor the record buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/status.h"
#include "dbf/table.h"
#include "lock/lock_keeper.h"

namespace tk::ops {

inline constexpr size_t kStoredChunkBytes = size_t(1) << 20;

// Runs `each` on the record image of every record from `first` to the last the header
// counts, and stops at its first failure.  A record the file does not hold fails (-1).
template <class Each>
Status ForEachStoredRecord(DbfTable* table, int32_t first, Each&& each)
{
    lock::LockKeeper lock(table);
    TK_TRY(lock.Acquire());
    const size_t length = size_t(uint16_t(table->recordLength));
    const size_t perChunk = std::max<size_t>(1, kStoredChunkBytes / length);
    std::vector<uint8_t> chunk(perChunk * length);
    const int32_t count = table->recordCount;
    for (int32_t at = std::max(first, 1); at <= count;) {
        const size_t n = std::min<size_t>(perChunk, size_t(count - at + 1));
        if (os::ReadAt(table->tableFile.get(), chunk.data(), n * length,
                       RecordPosition(table, at)) != int64_t(n * length))
            return Status::Io();
        for (size_t i = 0; i < n; ++i) TK_TRY(each(chunk.data() + i * length));
        at += int32_t(n);
    }
    return lock.Restore();
}

}  // namespace tk::ops
