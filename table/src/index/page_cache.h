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
#include <optional>
#include <vector>

#include "os/os.h"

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

// The pages of one index file as a tree reads and writes them: page n lies at byte
// n * pageSize.  With UseCache, pages read (once checked) or written are kept, and
// reads of kept pages cost no transfer.
class PagedFile {
public:
    PagedFile(os::FileHandle file, size_t pageSize) : file_(file), pageSize_(pageSize) {}

    // Keeps pages between calls: only for a file no other handle can change.
    void UseCache(size_t slots) { cache_.emplace(pageSize_, slots); }
    bool caching() const { return cache_.has_value(); }
    // Drops every kept page (the file was rewritten underneath).
    void Clear()
    {
        if (cache_) cache_->Clear();
    }

    // Page `number` into `out` (pageSize bytes), kept or read: the bytes had (short at
    // the file's end), -1 when the read failed.  *kept tells a kept page.
    int64_t Read(uint64_t number, uint8_t* out, bool* kept) const
    {
        *kept = cache_ && cache_->Get(number, out);
        if (*kept) return int64_t(pageSize_);
        return os::ReadAt(file_, out, pageSize_, number * pageSize_);
    }
    // Keeps a page read from the file once the tree has checked it.
    void Keep(uint64_t number, const uint8_t* bytes)
    {
        if (cache_) cache_->Put(number, bytes);
    }
    // Writes the page to the file at once; whether the whole page went out.
    bool Write(uint64_t number, const uint8_t* bytes)
    {
        const bool written =
            os::WriteAt(file_, bytes, pageSize_, number * pageSize_) == int64_t(pageSize_);
        if (cache_) {
            if (written)
                cache_->Put(number, bytes);
            else
                cache_->Forget(number);
        }
        return written;
    }

private:
    os::FileHandle file_;
    size_t pageSize_;
    std::optional<PageCache> cache_;
};

}  // namespace tk::index
