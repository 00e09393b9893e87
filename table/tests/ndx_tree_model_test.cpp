// The .NDX engine against an ordered multimap of (key, record number): thousands of
// inserts, updates and deletes in ascending, descending, random and duplicate-heavy
// orders, each batch checked by full walks both ways, seeks of present and absent
// keys, a structural check and the depth a balanced tree may have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ndx_test_util.h"

namespace {

using tk::Status;
using tk::ndx::CompareNumeric;
using tk::ndx::Cursor;
using tk::ndx::KeyKind;
using tk::ndx::SeekOutcome;
using tk::ndx::SkipOutcome;
using tk::ndx::Tree;
using tk::ndx::TreeStats;

// Drives a Tree and an ordered multimap through the same random mix of inserts, updates and
// deletes and requires them to agree. The test body picks an operation, Insert, Update or Remove
// applies it to the tree first and then to the model, and Verify compares the two at intervals.
// keyOf_ remembers the current key of each record, since the tree needs the old key to find an
// entry. The patterns decide how new keys follow one another and so which part of the tree the
// splits strike.
enum class Pattern { Ascending, Descending, Random, Duplicates };

struct Case {
    const char* name;
    KeyKind kind;
    // Not used for numeric cases, whose keys are 8 bytes whatever stands here.
    uint16_t keyLength;
    Pattern pattern;
};

// Numeric keys are decoded before they are compared: the bytes of a little-endian double do not
// sort in the order of its value. The model needs the same order as the tree, hence
// CompareNumeric, the engine's own comparison.
struct KeyLess {
    KeyKind kind;
    bool operator()(const std::string& a, const std::string& b) const
    {
        if (kind == KeyKind::Numeric) {
            double x;
            double y;
            std::memcpy(&x, a.data(), 8);
            std::memcpy(&y, b.data(), 8);
            return CompareNumeric(x, y) < 0;
        }
        return a < b;  // std::string compares as unsigned char
    }
};

class NdxModel : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        file_ = ndxtest::CreateEmptyIndex(dir_.File("model.ndx"),
                                          c.kind == KeyKind::Numeric ? 'N' : 'C',
                                          c.kind == KeyKind::Numeric ? 8 : c.keyLength);
        ASSERT_NE(file_, tk::os::kNoFile);
        tree_ = std::make_unique<Tree>(file_, c.kind);
        // The assignment brings in the comparator along with the empty map, so the character
        // ordering given at the member's declaration is replaced for numeric cases.
        model_ = std::multimap<std::string, uint32_t, KeyLess>(KeyLess{c.kind});
    }
    void TearDown() override { (void)tk::os::CloseFile(file_); }

    size_t KeyBytes() const
    {
        return GetParam().kind == KeyKind::Numeric ? 8 : GetParam().keyLength;
    }

    std::string MakeKey(int64_t value)
    {
        if (GetParam().kind == KeyKind::Numeric) {
            // Halves give fractional keys that a double holds exactly: value 3 becomes 1.5.
            double d = double(value) * 0.5;
            std::string k(8, '\0');
            std::memcpy(k.data(), &d, 8);
            return k;
        }
        char text[32];
        // The offset keeps the number positive and the zero padding makes byte order follow value
        // order: -1 becomes 000499999999 and 0 becomes 000500000000. Descending runs and the seeks
        // below the first key rely on this.
        std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(value + 500000000));
        std::string k(GetParam().keyLength, ' ');
        std::memcpy(k.data(), text, std::min(k.size(), std::strlen(text)));
        return k;
    }

    int64_t NextValue()
    {
        switch (GetParam().pattern) {
            case Pattern::Ascending:
                return counter_++;
            case Pattern::Descending:
                return -(counter_++);
            case Pattern::Random:
                return int64_t(rng_() % 1000000);
            case Pattern::Duplicates:
                // Seven different values over hundreds of inserts make runs of equal keys that
                // spread over several pages.
                return int64_t(rng_() % 7);
        }
        return 0;
    }

    void Insert(const std::string& key, uint32_t recno)
    {
        Cursor c;
        ASSERT_EQ((tree_->Insert(c, reinterpret_cast<const uint8_t*>(key.data()), recno)).cause(),
                  tk::Cause::None);
        // A multimap puts a new element behind those with an equal key. The walks compare record
        // numbers in order, so the tree too has to keep equal keys in the order in which they were
        // inserted.
        model_.emplace(key, recno);
        keyOf_[recno] = key;
        ++inserts_;
    }

    // The record must be in keyOf_, because its key there is what the tree is asked to remove. The
    // key is copied first, as the map entry is erased at the end.
    void Remove(uint32_t recno)
    {
        std::string key = keyOf_[recno];
        Cursor c;
        ASSERT_EQ((tree_->Remove(c, reinterpret_cast<const uint8_t*>(key.data()), recno)).cause(),
                  tk::Cause::None);
        EraseModel(key, recno);
        keyOf_.erase(recno);
    }

    void Update(uint32_t recno, const std::string& key)
    {
        std::string old = keyOf_[recno];
        Cursor c;
        ASSERT_EQ(tree_->Update(c, recno, reinterpret_cast<const uint8_t*>(old.data()),
                                reinterpret_cast<const uint8_t*>(key.data())),
                  Status::Ok());
        // With an unchanged key the entry keeps its place among its equals, so the model is left
        // alone. A changed key counts as one more insert, because it can split pages just as a new
        // one can.
        if (old != key) {
            EraseModel(old, recno);
            model_.emplace(key, recno);
            ++inserts_;
        }
        keyOf_[recno] = key;
    }

    // Looks for the record number within the run of equal keys, since erasing by key would drop
    // the whole run. It returns at once after the erase, which has made the iterator invalid.
    void EraseModel(const std::string& key, uint32_t recno)
    {
        auto range = model_.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == recno) {
                model_.erase(it);
                return;
            }
        FAIL() << "model lost record " << recno;
    }

    void Verify()
    {
        TreeStats stats;
        ASSERT_EQ((tree_->Check(&stats)).cause(), tk::Cause::None);
        ASSERT_EQ(stats.keys, model_.size());
        // Depth grows only when the root splits, and every split branch keeps at least
        // half of (keys per page + 2) children.
        const double fanout = std::floor((tree_->header().keysPerPage + 2) / 2.0);
        // A 20-byte key gives 18 keys per page and a fan-out of 10, so 1500 inserts allow 2 + 4 =
        // 6 levels; a 240-byte key gives 2 and a fan-out of 2, so 2 + 11 = 13. The count is of
        // inserts made, not of keys present, because removals are not taken to lower the tree. The
        // floor of 2 keeps the logarithm away from zero inserts.
        const double bound =
            2 + std::ceil(std::log(std::max<double>(inserts_, 2)) / std::log(fanout));
        EXPECT_LE(stats.depth, bound) << "inserts " << inserts_;
        maxDepth_ = std::max(maxDepth_, stats.depth);

        // A failed assertion in one of these helpers leaves that helper alone, and the next one
        // still runs. The caller's ASSERT_NO_FATAL_FAILURE is what stops the test.
        WalkForward();
        WalkBackward();
        SeekSome();
        SeekPrefixes();
    }

    void WalkForward()
    {
        Cursor c;
        Status st = tree_->Top(c);
        if (model_.empty()) {
            ASSERT_EQ((st).cause(), tk::Cause::NotFound);
            return;
        }
        ASSERT_EQ((st).cause(), tk::Cause::None);
        auto it = model_.begin();
        for (;;) {
            ASSERT_EQ(c.recno, it->second);
            ASSERT_EQ(std::memcmp(c.key.data(), it->first.data(), KeyBytes()), 0);
            SkipOutcome out;
            ASSERT_EQ((tree_->Skip(c, 1, &out)).cause(), tk::Cause::None);
            // The model moves on before the outcome is looked at, so at the bottom it must stand
            // exactly at its end. A tree with too few or too many entries fails one of the two
            // checks that follow.
            ++it;
            if (out == SkipOutcome::AtBottom) break;
            ASSERT_NE(it, model_.end());
        }
        ASSERT_EQ(it, model_.end());
        ASSERT_EQ(c.recno, model_.rbegin()->second);  // a skip past the end stands on the last key
    }

    void WalkBackward()
    {
        Cursor c;
        Status st = tree_->Bottom(c);
        if (model_.empty()) {
            ASSERT_EQ((st).cause(), tk::Cause::NotFound);
            return;
        }
        ASSERT_EQ((st).cause(), tk::Cause::None);
        auto it = model_.rbegin();
        for (;;) {
            ASSERT_EQ(c.recno, it->second);
            SkipOutcome out;
            ASSERT_EQ((tree_->Skip(c, -1, &out)).cause(), tk::Cause::None);
            ++it;
            if (out == SkipOutcome::AtTop) break;
        }
        ASSERT_EQ(it, model_.rend());
        ASSERT_EQ(c.recno, model_.begin()->second);
    }

    void SeekSome()
    {
        for (int i = 0; i < 20; ++i) {
            // The range runs from -2 to 1000000, a little past both ends of the random values, so
            // that keys below the first and above the last can turn up. For duplicates it is -1 to
            // 7 around the stored 0 to 6.
            std::string key = MakeKey(int64_t(rng_() % 1000003) - 2);
            if (GetParam().pattern == Pattern::Duplicates) key = MakeKey(int64_t(rng_() % 9) - 1);
            if (!model_.empty() && i % 2 == 0) {
                auto it = model_.begin();
                std::advance(it, rng_() % model_.size());
                key = it->first;
            }
            Cursor c;
            SeekOutcome out;
            uint32_t found = 0;
            // Record number 0 asks for the key alone and yields the first entry of its run; the
            // later call with a real number must find that very entry.
            ASSERT_EQ(tree_->Find(c, reinterpret_cast<const uint8_t*>(key.data()), KeyBytes(), 0,
                                  &out, &found),
                      Status::Ok());
            auto lb = model_.lower_bound(key);
            if (lb == model_.end()) {
                // Past the end there is no record to report, yet the cursor is left on the last
                // key if there is one.
                ASSERT_EQ(out, SeekOutcome::PastEnd);
                ASSERT_EQ(found, 0u);
                if (!model_.empty()) {
                    ASSERT_EQ(c.recno, model_.rbegin()->second);
                }
            } else if (lb->first == key) {
                ASSERT_EQ(out, SeekOutcome::Found);
                ASSERT_EQ(found, lb->second);
                // And every entry of that key by its record number.
                int checked = 0;
                // The limit of 8 bounds the work, as a run in the duplicate patterns can hold
                // hundreds of entries.
                for (auto it = lb; it != model_.end() && it->first == key && checked++ < 8; ++it) {
                    ASSERT_EQ(tree_->Find(c, reinterpret_cast<const uint8_t*>(key.data()),
                                          KeyBytes(), it->second, &out, &found),
                              Status::Ok());
                    ASSERT_EQ(out, SeekOutcome::Found);
                    ASSERT_EQ(found, it->second);
                }
            } else {
                ASSERT_EQ(out, SeekOutcome::NextGreater);
                ASSERT_EQ(found, lb->second);
            }
        }
    }

    // Character prefixes, present and absent: the search stands on the first key that
    // begins with the prefix or is greater, wherever that run of keys starts.
    void SeekPrefixes()
    {
        if (GetParam().kind == KeyKind::Numeric || model_.empty()) return;
        for (int i = 0; i < 20; ++i) {
            auto it = model_.begin();
            std::advance(it, rng_() % model_.size());
            // The length is 1 to 11, always less than the 12 digits of a key, so a match is
            // reported as FoundShorter and not as Found.
            std::string prefix = it->first.substr(0, 1 + rng_() % 11);
            // Raising the last character often gives a prefix that no key has; a 9 turns into a
            // colon, which sorts after the digits. The result may still be present, so the model
            // decides which outcome is right.
            if (i % 2) prefix.back() = char(prefix.back() + 1);
            Cursor c;
            SeekOutcome out;
            uint32_t found = 0;
            ASSERT_EQ(tree_->Find(c, reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size(),
                                  0, &out, &found),
                      Status::Ok());
            // A string sorts before the longer ones that begin with it, so the lower bound is the
            // first key with this prefix, or the next greater key if there is none.
            auto lb = model_.lower_bound(prefix);
            if (lb == model_.end()) {
                ASSERT_EQ(out, SeekOutcome::PastEnd) << prefix;
                continue;
            }
            const bool begins = lb->first.compare(0, prefix.size(), prefix) == 0;
            ASSERT_EQ(out, begins ? SeekOutcome::FoundShorter : SeekOutcome::NextGreater) << prefix;
            ASSERT_EQ(found, lb->second) << prefix;
        }
    }

    ndxtest::TempDir dir_;
    tk::os::FileHandle file_ = tk::os::kNoFile;
    std::unique_ptr<Tree> tree_;
    std::multimap<std::string, uint32_t, KeyLess> model_{KeyLess{KeyKind::Character}};
    std::map<uint32_t, std::string> keyOf_;
    // The seed is fixed and the numbers are reduced with %, so a failing sequence comes back the
    // same on the next run.
    std::mt19937 rng_{12345};
    int64_t counter_ = 0;
    uint64_t inserts_ = 0;
    uint32_t maxDepth_ = 0;
};

TEST_P(NdxModel, InsertsUpdatesDeletesAgreeWithModel)
{
    // Starts at 1, since a leaf entry with record number 0 counts as corrupt, and numbers are not
    // used again after a delete.
    uint32_t nextRecno = 1;
    // Grow, churn, then shrink to nothing and grow again.
    const int phases[][3] = {{1500, 0, 0}, {600, 500, 500}, {0, 300, 0}, {300, 200, 400}};
    // The columns are inserts, updates and deletes. The index holds 1500 keys after the first
    // phase, 1600 after the second and third, and 1500 after the last.
    for (const auto& phase : phases) {
        int inserts = phase[0], updates = phase[1], deletes = phase[2];
        while (inserts + updates + deletes > 0) {
            // Chooses in proportion to what is left, which mixes the operations: at the start of
            // the second phase 0 to 599 means insert, 600 to 1099 update and 1100 to 1599 delete.
            int pick = int(rng_() % uint32_t(inserts + updates + deletes));
            if (pick < inserts) {
                ASSERT_NO_FATAL_FAILURE(Insert(MakeKey(NextValue()), nextRecno++));
                --inserts;
            } else if (pick < inserts + updates) {
                --updates;
                if (keyOf_.empty()) continue;
                auto it = keyOf_.begin();
                std::advance(it, rng_() % keyOf_.size());
                ASSERT_NO_FATAL_FAILURE(Update(it->first, MakeKey(NextValue())));
            } else {
                // Counted down before the test for an empty map, so that the loop ends even when
                // there is nothing to delete.
                --deletes;
                if (keyOf_.empty()) continue;
                auto it = keyOf_.begin();
                std::advance(it, rng_() % keyOf_.size());
                ASSERT_NO_FATAL_FAILURE(Remove(it->first));
            }
            if ((inserts + updates + deletes) % 250 == 0) {
                ASSERT_NO_FATAL_FAILURE(Verify());
            }
        }
        ASSERT_NO_FATAL_FAILURE(Verify());
    }
    // Empty the index completely: the root stays as an empty page.
    while (!keyOf_.empty()) ASSERT_NO_FATAL_FAILURE(Remove(keyOf_.begin()->first));
    ASSERT_NO_FATAL_FAILURE(Verify());
    Cursor c;
    SkipOutcome out;
    // A cursor that was never placed has no entry to move from, and the empty tree has none to
    // offer.
    EXPECT_EQ((tree_->Skip(c, 1, &out)).cause(), tk::Cause::NotFound);
    // Shows that the run did split the root; with a single leaf the depth bound and most of the
    // walks would prove little.
    EXPECT_GE(maxDepth_, 2u);
}

// The key lengths vary the page capacity: 2 keys at 240 bytes, 4 at 100, 18 at 20 and 31 for
// numbers. Small pages split most often and give the deepest trees.
const Case kCases[] = {
    {"CharAscending", KeyKind::Character, 20, Pattern::Ascending},
    {"CharDescending", KeyKind::Character, 20, Pattern::Descending},
    {"CharRandom", KeyKind::Character, 20, Pattern::Random},
    {"CharDuplicates", KeyKind::Character, 20, Pattern::Duplicates},
    {"WideKeyAscending", KeyKind::Character, 240, Pattern::Ascending},
    {"WideKeyRandom", KeyKind::Character, 240, Pattern::Random},
    {"WideKeyDuplicates", KeyKind::Character, 100, Pattern::Duplicates},
    {"NumericAscending", KeyKind::Numeric, 8, Pattern::Ascending},
    {"NumericDescending", KeyKind::Numeric, 8, Pattern::Descending},
    {"NumericRandom", KeyKind::Numeric, 8, Pattern::Random},
    {"NumericDuplicates", KeyKind::Numeric, 8, Pattern::Duplicates},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Patterns, NdxModel, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
