// Pages of one index file kept between calls while its table is open exclusively:
// no other handle can change the file then, so a page read or written once is still
// the file's.  Any index engine can keep one for its page size.
//
// Direct-mapped: page n lives in slot n mod the slot count, so a lookup is one
// comparison, neighbouring pages never evict each other, and the memory is fixed
// (taken at the first Put).  Writes stay write-through: the engine writes the page
// to the file and then puts it here.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace tk::index {

class PageCache {
public:
    PageCache(size_t pageSize, size_t slots) : pageSize_(pageSize), slots_(slots) {}

    // Copies page `number` into `out` (pageSize bytes) when it is held.
    bool Get(uint64_t number, uint8_t* out) const
    {
        if (numbers_.empty() || numbers_[number % slots_] != number) return false;
        std::memcpy(out, bytes_.data() + (number % slots_) * pageSize_, pageSize_);
        return true;
    }
    // Holds `bytes` as page `number`, in place of whatever shared its slot.
    void Put(uint64_t number, const uint8_t* bytes)
    {
        if (numbers_.empty()) {
            numbers_.assign(slots_, kEmpty);
            bytes_.resize(slots_ * pageSize_);
        }
        numbers_[number % slots_] = number;
        std::memcpy(bytes_.data() + (number % slots_) * pageSize_, bytes, pageSize_);
    }
    // Drops page `number` (its write failed, so the file's bytes are unknown).
    void Forget(uint64_t number)
    {
        if (!numbers_.empty() && numbers_[number % slots_] == number)
            numbers_[number % slots_] = kEmpty;
    }
    // Drops every page (the file was rewritten underneath).
    void Clear()
    {
        if (!numbers_.empty()) numbers_.assign(slots_, kEmpty);
    }

private:
    static constexpr uint64_t kEmpty = UINT64_MAX;
    size_t pageSize_;
    size_t slots_;
    std::vector<uint64_t> numbers_;  // the page in each slot, kEmpty for none
    std::vector<uint8_t> bytes_;
};

}  // namespace tk::index
