// Sorting the entries of an index build: fixed-size entries whose first keyLength
// bytes are the key, arriving in record order.  Within one memory budget they are
// sorted as (key prefix, arrival position) pairs, the rest of the key compared only
// between equal prefixes, so that equal keys keep their
// arrival order without a stable sort; past the budget each full load is sorted and
// written to a work file as a run, and the runs come back in one k-way merge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "sort/scratch_file.h"

namespace tk::sort {

// How keys order: as bytes (memcmp), or as host doubles in the index order of numbers
// (-0 equal to 0, every NaN equal and after every number).
enum class KeyOrder { Bytes, Number };

// Where the sorted entries go, one at a time, smallest first.
using EntryConsumer = std::function<Status(const uint8_t* entry)>;

class EntrySorter {
public:
    // `expected` entries are likely (it sizes the first allocation, nothing more);
    // `budgetBytes` bounds the memory of entries and their sort pairs; work files go
    // into `workDirectory` ("" = the current directory).
    EntrySorter(size_t entrySize, size_t keyLength, KeyOrder order, size_t budgetBytes,
                size_t expected, std::string workDirectory);
    EntrySorter(const EntrySorter&) = delete;
    EntrySorter& operator=(const EntrySorter&) = delete;

    // Takes the next entry (entrySize bytes).  Fails on a work file (Io); throws
    // std::bad_alloc when memory runs out.
    Status Add(const uint8_t* entry);
    // Hands every entry to `consumer` in key order, equal keys in arrival order, and
    // stops at the first failure of the consumer or of a work file.  Call it once.
    Status Drain(const EntryConsumer& consumer);

    // The most runs merged at once (each holds a work file open); more go through
    // intermediate merges first.
    static constexpr size_t kMaxMergeWidth = 64;

private:
    struct Run {
        ScratchFile file;
        uint64_t bytes = 0;
    };
    struct Pair {
        uint64_t prefix[2];  // order as the key's first 16 bytes (or the number) do
        uint32_t position;
    };
    static constexpr size_t kPrefixBytes = 16;

    uint64_t Word(const uint8_t* key, size_t from) const;  // bytes from..from+7, big-endian
    void Prefix(const uint8_t* key, uint64_t prefix[2]) const;
    bool Less(const Pair& a, const Pair& b) const;
    int CompareKeys(const uint8_t* a, const uint8_t* b) const;
    void SortLoad();
    Status SpillLoad();
    Status InOrder(const EntryConsumer& consumer) const;
    Status Merge(std::vector<Run>& runs, size_t first, size_t count,
                 const EntryConsumer& consumer) const;

    size_t size_;
    size_t keyLength_;
    KeyOrder order_;
    size_t budget_;
    size_t capacity_;  // entries per load
    std::string dir_;
    std::vector<uint8_t> entries_;  // room for the load; the first filled_ bytes hold it
    size_t filled_ = 0;
    std::vector<Pair> pairs_;
    std::vector<Run> runs_;
};

}  // namespace tk::sort
