#include "sort/entry_sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/coding.h"

namespace tk::sort {
namespace {

constexpr size_t kOutBytes = size_t(256) << 10;  // bytes written to a run at once

// How an entry is kept in a work file: the key's length without its trailing blanks
// (2 bytes), those key bytes, and the entry's bytes after the key.  Character keys
// are mostly blanks at the end, so runs take a fraction of the entries' size.
struct RunFormat {
    size_t entrySize;
    size_t keyLength;
    bool stripBlanks;  // character keys; a number key is kept whole

    size_t MaxRecord() const { return 2 + entrySize; }
};

// The length of `key` without its trailing blanks, eight at a time while it can.
size_t KeptLength(const uint8_t* key, size_t length)
{
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    while (length >= 8) {
        uint64_t word;
        std::memcpy(&word, key + length - 8, sizeof word);
        if (word != kBlanks) break;
        length -= 8;
    }
    while (length > 0 && key[length - 1] == ' ') --length;
    return length;
}

// Entries appended to a work file through one buffer.
class RunWriter {
public:
    RunWriter(os::FileHandle file, const RunFormat& format)
        : file_(file), format_(format), buffer_(std::max(format.MaxRecord(), kOutBytes))
    {
    }
    Status Put(const uint8_t* entry)
    {
        if (filled_ + format_.MaxRecord() > buffer_.size()) TK_TRY(Flush());
        const size_t kept =
            format_.stripBlanks ? KeptLength(entry, format_.keyLength) : format_.keyLength;
        uint8_t* out = buffer_.data() + filled_;
        coding::PutLe16(out, uint16_t(kept));
        std::memcpy(out + 2, entry, kept);
        const size_t rest = format_.entrySize - format_.keyLength;
        std::memcpy(out + 2 + kept, entry + format_.keyLength, rest);
        filled_ += 2 + kept + rest;
        return Status::Ok();
    }
    Status Flush()
    {
        if (filled_ == 0) return Status::Ok();
        if (os::WriteAt(file_, buffer_.data(), filled_, written_) != int64_t(filled_))
            return Status::Io();
        written_ += filled_;
        filled_ = 0;
        return Status::Ok();
    }
    uint64_t written() const { return written_; }

private:
    os::FileHandle file_;
    RunFormat format_;
    std::vector<uint8_t> buffer_;
    size_t filled_ = 0;
    uint64_t written_ = 0;
};

// One run read back in order through its share of the budget, each entry restored
// to its whole size.
class RunReader {
public:
    RunReader(os::FileHandle file, uint64_t bytes, size_t areaBytes, const RunFormat& format)
        : file_(file),
          left_(bytes),
          format_(format),
          area_(std::max(areaBytes, 2 * format.MaxRecord())),
          entry_(format.entrySize)
    {
    }
    // The current entry, or nullptr at the end of the run (or on a failed read or a
    // run cut short, which set *failed).
    const uint8_t* Current(bool* failed)
    {
        if (held_) return entry_.data();
        if (!Fill(2) || !Fill(2 + coding::GetLe16(area_.data() + at_))) {
            if (filled_ > at_ || left_ > 0) *failed = true;
            return nullptr;
        }
        const uint8_t* in = area_.data() + at_;
        const size_t kept = coding::GetLe16(in);
        const size_t rest = format_.entrySize - format_.keyLength;
        if (kept > format_.keyLength || !Fill(2 + kept + rest)) {
            *failed = true;
            return nullptr;
        }
        in = area_.data() + at_;
        std::memcpy(entry_.data(), in + 2, kept);
        std::memset(entry_.data() + kept, ' ', format_.keyLength - kept);
        std::memcpy(entry_.data() + format_.keyLength, in + 2 + kept, rest);
        at_ += 2 + kept + rest;
        held_ = true;
        return entry_.data();
    }
    void Advance() { held_ = false; }

private:
    // Makes `need` bytes from at_ on available, reading on when the area holds fewer;
    // false when the run (or a read) ends first.
    bool Fill(size_t need)
    {
        if (filled_ - at_ >= need) return true;
        if (need > area_.size()) return false;
        std::memmove(area_.data(), area_.data() + at_, filled_ - at_);
        filled_ -= at_;
        at_ = 0;
        while (filled_ < need && left_ > 0) {
            const size_t want = size_t(std::min<uint64_t>(left_, area_.size() - filled_));
            if (os::ReadAt(file_, area_.data() + filled_, want, offset_) != int64_t(want))
                return false;
            offset_ += want;
            left_ -= want;
            filled_ += want;
        }
        return filled_ >= need;
    }

    os::FileHandle file_;
    uint64_t left_;
    uint64_t offset_ = 0;
    RunFormat format_;
    std::vector<uint8_t> area_;
    std::vector<uint8_t> entry_;
    size_t filled_ = 0;
    size_t at_ = 0;
    bool held_ = false;
};

}  // namespace

EntrySorter::EntrySorter(size_t entrySize, size_t keyLength, KeyOrder order, size_t budgetBytes,
                         size_t expected, std::string workDirectory)
    : size_(entrySize),
      keyLength_(keyLength),
      order_(order),
      budget_(budgetBytes),
      capacity_(std::clamp<size_t>(budgetBytes / (entrySize + sizeof(Pair)), 4, UINT32_MAX)),
      dir_(std::move(workDirectory))
{
    entries_.resize(std::min(capacity_, std::max<size_t>(expected, 1)) * size_);
}

uint64_t EntrySorter::Word(const uint8_t* key, size_t from) const
{
    uint64_t word = 0;
    for (size_t i = from; i < from + 8; ++i)
        word = word << 8 | (i < keyLength_ ? key[i] : 0);  // a short key ends in zeros
    return word;
}

void EntrySorter::Prefix(const uint8_t* key, uint64_t prefix[2]) const
{
    if (order_ == KeyOrder::Number) {
        double d;
        std::memcpy(&d, key, sizeof d);
        prefix[1] = 0;
        if (std::isnan(d)) {
            prefix[0] = UINT64_MAX;
            return;
        }
        if (d == 0) d = 0;  // -0 sorts with 0
        const uint64_t bits = std::bit_cast<uint64_t>(d);
        prefix[0] = (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
        return;
    }
    prefix[0] = Word(key, 0);
    prefix[1] = Word(key, 8);
}

int EntrySorter::CompareKeys(const uint8_t* a, const uint8_t* b) const
{
    if (order_ == KeyOrder::Bytes) return std::memcmp(a, b, keyLength_);
    uint64_t x[2], y[2];
    Prefix(a, x);
    Prefix(b, y);
    return x[0] < y[0] ? -1 : x[0] > y[0] ? 1 : 0;
}

bool EntrySorter::Less(const Pair& a, const Pair& b) const
{
    if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
    if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
    if (order_ == KeyOrder::Bytes && keyLength_ > kPrefixBytes) {
        const int c = std::memcmp(entries_.data() + size_t(a.position) * size_ + kPrefixBytes,
                                  entries_.data() + size_t(b.position) * size_ + kPrefixBytes,
                                  keyLength_ - kPrefixBytes);
        if (c != 0) return c < 0;
    }
    return a.position < b.position;
}

void EntrySorter::SortLoad()
{
    const size_t n = filled_ / size_;
    pairs_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Prefix(entries_.data() + i * size_, pairs_[i].prefix);
        pairs_[i].position = uint32_t(i);
    }
    if (order_ == KeyOrder::Number || keyLength_ <= kPrefixBytes) {
        // The prefix is the whole key: no entry needs to be looked at.
        std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) {
            if (a.prefix[0] != b.prefix[0]) return a.prefix[0] < b.prefix[0];
            if (a.prefix[1] != b.prefix[1]) return a.prefix[1] < b.prefix[1];
            return a.position < b.position;
        });
    } else {
        std::sort(pairs_.begin(), pairs_.end(),
                  [this](const Pair& a, const Pair& b) { return Less(a, b); });
    }
}

// The sorted load: entries are gathered from all over the buffer, so the ones a few
// steps ahead are fetched into the cache while the current one is handed on.
Status EntrySorter::InOrder(const EntryConsumer& consumer) const
{
    constexpr size_t kAhead = 8;
    const size_t n = pairs_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            const uint8_t* later = entries_.data() + size_t(pairs_[i + kAhead].position) * size_;
            for (size_t line = 0; line < size_; line += 64) __builtin_prefetch(later + line);
        }
        TK_TRY(consumer(entries_.data() + size_t(pairs_[i].position) * size_));
    }
    return Status::Ok();
}

Status EntrySorter::SpillLoad()
{
    SortLoad();
    Run run;
    TK_TRY(run.file.Create(dir_, "_ndx"));
    RunWriter out(run.file.handle(), RunFormat{size_, keyLength_, order_ == KeyOrder::Bytes});
    TK_TRY(InOrder([&](const uint8_t* entry) { return out.Put(entry); }));
    TK_TRY(out.Flush());
    run.bytes = out.written();
    runs_.push_back(std::move(run));
    filled_ = 0;
    pairs_.clear();
    return Status::Ok();
}

Status EntrySorter::Add(const uint8_t* entry)
{
    if (filled_ == entries_.size()) {
        // Full: grow towards the budget (more entries came than expected), then spill.
        if (entries_.size() < capacity_ * size_)
            entries_.resize(std::min(capacity_ * size_, 2 * entries_.size()));
        else
            TK_TRY(SpillLoad());
    }
    std::memcpy(entries_.data() + filled_, entry, size_);
    filled_ += size_;
    return Status::Ok();
}

// Merges runs[first, first + count), which hold consecutive stretches of the arrival
// order, so that a tie goes to the earlier run.
Status EntrySorter::Merge(std::vector<Run>& runs, size_t first, size_t count,
                          const EntryConsumer& consumer) const
{
    const size_t share = std::max(size_, budget_ / count / size_ * size_);
    std::vector<RunReader> readers;
    readers.reserve(count);
    for (size_t i = 0; i < count; ++i)
        readers.emplace_back(runs[first + i].file.handle(), runs[first + i].bytes, share,
                             RunFormat{size_, keyLength_, order_ == KeyOrder::Bytes});
    bool failed = false;
    std::vector<std::pair<const uint8_t*, size_t>> heads;  // current entry, reader
    for (size_t i = 0; i < count; ++i)
        if (const uint8_t* e = readers[i].Current(&failed)) heads.emplace_back(e, i);
    if (failed) return Status::Io();
    // A heap with the smallest head on top.
    auto later = [this](const std::pair<const uint8_t*, size_t>& a,
                        const std::pair<const uint8_t*, size_t>& b) {
        const int c = CompareKeys(a.first, b.first);
        return c != 0 ? c > 0 : a.second > b.second;
    };
    std::make_heap(heads.begin(), heads.end(), later);
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        auto& top = heads.back();
        TK_TRY(consumer(top.first));
        readers[top.second].Advance();
        top.first = readers[top.second].Current(&failed);
        if (failed) return Status::Io();
        if (top.first == nullptr)
            heads.pop_back();
        else
            std::push_heap(heads.begin(), heads.end(), later);
    }
    return Status::Ok();
}

Status EntrySorter::Drain(const EntryConsumer& consumer)
{
    if (runs_.empty()) {
        SortLoad();
        return InOrder(consumer);
    }
    if (filled_ > 0) TK_TRY(SpillLoad());
    std::vector<uint8_t>().swap(entries_);
    std::vector<Pair>().swap(pairs_);
    // Too many runs for one merge: the first ones become one run, which stays first.
    while (runs_.size() > kMaxMergeWidth) {
        Run merged;
        TK_TRY(merged.file.Create(dir_, "_ndx"));
        RunWriter out(merged.file.handle(),
                      RunFormat{size_, keyLength_, order_ == KeyOrder::Bytes});
        TK_TRY(
            Merge(runs_, 0, kMaxMergeWidth, [&](const uint8_t* entry) { return out.Put(entry); }));
        TK_TRY(out.Flush());
        merged.bytes = out.written();
        runs_.erase(runs_.begin(), runs_.begin() + kMaxMergeWidth);
        runs_.insert(runs_.begin(), std::move(merged));
    }
    return Merge(runs_, 0, runs_.size(), consumer);
}

}  // namespace tk::sort
