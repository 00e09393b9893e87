/*
 * Sorts record numbers by key and gathers the records in that order through a second buffer, with
 * CompareRecords giving this sort and the file merge the same order.
 */
#include "sort/memory_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tk::sort {

int CompareRecords(const RecordLayout& layout, const uint8_t* a, const uint8_t* b)
{
    const uint8_t* ka = a + layout.keyOffset;
    const uint8_t* kb = b + layout.keyOffset;
    if (layout.compare) return layout.compare(ka, kb, layout.keyLength);
    return std::memcmp(ka, kb, layout.keyLength);
}

// Sorting an index of record numbers and moving each record once keeps the swaps of
// large records out of the comparison loop.
Status SortRecordsInMemory(uint8_t* records, size_t count, const RecordLayout& layout)
{
    if (count < 2) return Status::Ok();
    try {
        std::vector<uint32_t> order(count);
        for (size_t i = 0; i < count; ++i) order[i] = uint32_t(i);
        const size_t size = layout.recordSize;
        std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            return CompareRecords(layout, records + size_t(x) * size, records + size_t(y) * size) <
                   0;
        });
        std::vector<uint8_t> sorted(count * size);
        // order[i] names the record that belongs at place i: keys 5, 2, 5 give the order 1, 0, 2.
        for (size_t i = 0; i < count; ++i)
            std::memcpy(sorted.data() + i * size, records + size_t(order[i]) * size, size);
        // The caller's buffer is first written here, after both allocations, so running out of
        // memory leaves it as it was.
        std::memcpy(records, sorted.data(), sorted.size());
    } catch (const std::bad_alloc&) {
        return Status::Fail(TK_ERR_FAILED, Cause::NoMemory);
    }
    return Status::Ok();
}

}  // namespace tk::sort
