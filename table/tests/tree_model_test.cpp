// The trees of both index kinds against an ordered multimap of (key, record number):
// thousands of inserts, updates and deletes in ascending, descending, random and
// duplicate-heavy orders, each batch checked by full walks both ways, seeks of
// present and absent keys and prefixes, a structural check and the depth a balanced
// tree may have.  One typed test; each kind brings its key shapes and checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ndx/ndx_key.h"
#include "ndx_test_util.h"
#include "ntx_test_util.h"

namespace {

using tk::Cause;
using tk::Status;
using tk::index::SeekOutcome;
using tk::index::SkipOutcome;
using Cursor = tk::index::TreeCursor;

enum class Pattern { Ascending, Descending, Random, Duplicates };

// A key shape: bytes of a stored key, and for .NDX whether it is a double.
struct Shape {
    uint16_t keyLength;
    bool numeric = false;
};

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

struct NdxKind {
    using Tree = tk::ndx::Tree;
    using Stats = tk::ndx::TreeStats;
    static constexpr const char* kFile = "model.ndx";
    // A rewrite that keeps the key keeps the entry where it is.
    static constexpr bool kSameKeyStays = true;
    static std::vector<Shape> Shapes() { return {{20}, {240}, {100}, {8, true}}; }
    static tk::os::FileHandle Create(const std::string& path, Shape s)
    {
        return ndxtest::CreateEmptyIndex(path, s.numeric ? 'N' : 'C', s.keyLength);
    }
    static std::unique_ptr<Tree> Open(tk::os::FileHandle file, Shape s)
    {
        return std::make_unique<Tree>(
            file, s.numeric ? tk::ndx::KeyKind::Numeric : tk::ndx::KeyKind::Character);
    }
    // Depth grows only when the root splits, and every split branch keeps at least
    // half of (keys per page + 2) children.
    static void CheckShape(const Tree& tree, const Stats& stats, size_t, uint64_t inserts)
    {
        const double fanout = std::floor((tree.header().keysPerPage + 2) / 2.0);
        const double bound =
            2 + std::ceil(std::log(std::max<double>(double(inserts), 2)) / std::log(fanout));
        EXPECT_LE(stats.depth, bound) << "inserts " << inserts;
    }
};

struct NtxKind {
    using Tree = tk::ntx::Tree;
    using Stats = tk::ntx::TreeStats;
    static constexpr const char* kFile = "model.ntx";
    // A rewrite removes the entry and inserts it after every equal key.
    static constexpr bool kSameKeyStays = false;
    static std::vector<Shape> Shapes() { return {{10}, {1}, {255}, {50}}; }
    static tk::os::FileHandle Create(const std::string& path, Shape s)
    {
        return ntxtest::CreateEmptyIndex(path, s.keyLength);
    }
    static std::unique_ptr<Tree> Open(tk::os::FileHandle file, Shape)
    {
        return std::make_unique<Tree>(file);
    }
    // Every leaf at one depth, a child in every position of an inner page, no page but
    // the root below half full, and at most the depth of a B-tree of that many keys.
    static void CheckShape(const Tree& tree, const Stats& stats, size_t keys, uint64_t)
    {
        EXPECT_TRUE(stats.leavesLevel);
        EXPECT_TRUE(stats.shaped);
        const uint16_t max = tree.header().max;
        if (stats.pages > 1) {
            EXPECT_GE(stats.minNonRootFill, max / 2);
        }
        const double fanout = std::floor(max / 2.0) + 1;
        const double n = std::max<double>(double(keys), 1);
        const double bound = 1 + std::floor(std::log((n + 1) / 2) / std::log(fanout)) + 1;
        EXPECT_LE(stats.depth, bound) << keys << " keys";
    }
};

// Keys in the order the tree keeps them: doubles for a numeric .NDX shape, else bytes.
struct KeyLess {
    bool numeric = false;
    bool operator()(const std::string& a, const std::string& b) const
    {
        if (numeric) {
            double x, y;
            std::memcpy(&x, a.data(), 8);
            std::memcpy(&y, b.data(), 8);
            return tk::ndx::CompareNumeric(x, y) < 0;
        }
        return a < b;  // std::string compares as unsigned char
    }
};

template <class Kind>
class TreeModel : public ::testing::Test {
protected:
    using Tree = typename Kind::Tree;

    // Every key shape of the kind in `pattern`.
    void RunAll(Pattern pattern)
    {
        for (const Shape shape : Kind::Shapes()) {
            SCOPED_TRACE(testing::Message()
                         << "key length " << shape.keyLength << (shape.numeric ? " numeric" : ""));
            Run run(shape, pattern);
            ASSERT_NO_FATAL_FAILURE(run.Start());
            ASSERT_NO_FATAL_FAILURE(run.Churn());
        }
    }

private:
    class Run {
    public:
        Run(Shape shape, Pattern pattern)
            : shape_(shape), pattern_(pattern), model_(KeyLess{shape.numeric})
        {
        }
        ~Run() { (void)tk::os::CloseFile(file_); }

        void Start()
        {
            file_ = Kind::Create(dir_.File(Kind::kFile), shape_);
            ASSERT_NE(file_, tk::os::kNoFile);
            tree_ = Kind::Open(file_, shape_);
        }

        void Churn()
        {
            uint32_t nextRecno = 1;
            // Grow, churn, shrink, grow again; then empty the index completely.
            const int phases[][3] = {{1500, 0, 0}, {600, 500, 500}, {0, 300, 0}, {300, 200, 400}};
            for (const auto& phase : phases) {
                int inserts = phase[0], updates = phase[1], deletes = phase[2];
                while (inserts + updates + deletes > 0) {
                    const int pick = int(rng_() % uint32_t(inserts + updates + deletes));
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
            while (!keyOf_.empty()) ASSERT_NO_FATAL_FAILURE(Remove(keyOf_.begin()->first));
            ASSERT_NO_FATAL_FAILURE(Verify());
            Cursor c;
            SkipOutcome out;
            EXPECT_EQ(tree_->Skip(c, 1, &out).cause(), Cause::NotFound);
            EXPECT_GE(maxDepth_, 2u);
        }

    private:
        size_t KeyBytes() const { return shape_.keyLength; }

        std::string MakeKey(int64_t value) const
        {
            if (shape_.numeric) {
                const double d = double(value) * 0.5;
                std::string k(8, '\0');
                std::memcpy(k.data(), &d, 8);
                return k;
            }
            char text[32];
            std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(value + 500000000));
            std::string k(KeyBytes(), ' ');
            const size_t n = std::strlen(text);
            // Short keys keep the low digits, so that they still differ.
            if (k.size() >= n)
                std::memcpy(k.data(), text, n);
            else
                std::memcpy(k.data(), text + n - k.size(), k.size());
            return k;
        }

        int64_t NextValue()
        {
            switch (pattern_) {
                case Pattern::Ascending:
                    return counter_++;
                case Pattern::Descending:
                    return -(counter_++);
                case Pattern::Random:
                    return int64_t(rng_() % 1000000);
                case Pattern::Duplicates:
                    return int64_t(rng_() % 7);
            }
            return 0;
        }

        void Insert(const std::string& key, uint32_t recno)
        {
            Cursor c;
            ASSERT_EQ(tree_->Insert(c, Bytes(key), recno).cause(), Cause::None);
            EXPECT_EQ(c.recno, recno);
            ASSERT_EQ(tree_->Insert(c, Bytes(key), recno).cause(), Cause::Duplicate);
            model_.emplace(key, recno);
            keyOf_[recno] = key;
            ++inserts_;
        }

        void Remove(uint32_t recno)
        {
            const std::string key = keyOf_[recno];
            Cursor c;
            ASSERT_EQ(tree_->Remove(c, Bytes(key), recno).cause(), Cause::None);
            ASSERT_EQ(tree_->Remove(c, Bytes(key), recno).cause(), Cause::NotFound);
            EraseModel(key, recno);
            keyOf_.erase(recno);
        }

        void Update(uint32_t recno, const std::string& key)
        {
            const std::string old = keyOf_[recno];
            Cursor c;
            ASSERT_EQ(tree_->Update(c, recno, Bytes(old), Bytes(key)), Status::Ok());
            if (old != key || !Kind::kSameKeyStays) {
                EraseModel(old, recno);
                model_.emplace(key, recno);
                ++inserts_;
            }
            keyOf_[recno] = key;
        }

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
            typename Kind::Stats stats;
            ASSERT_EQ(tree_->Check(&stats).cause(), Cause::None);
            ASSERT_EQ(stats.keys, model_.size());
            Kind::CheckShape(*tree_, stats, model_.size(), inserts_);
            maxDepth_ = std::max(maxDepth_, stats.depth);
            WalkForward();
            WalkBackward();
            SeekSome();
            SeekPrefixes();
        }

        void WalkForward()
        {
            Cursor c;
            const Status st = tree_->Top(c);
            if (model_.empty()) {
                ASSERT_EQ(st.cause(), Cause::NotFound);
                return;
            }
            ASSERT_EQ(st.cause(), Cause::None);
            auto it = model_.begin();
            for (;;) {
                ASSERT_EQ(c.recno, it->second);
                ASSERT_EQ(std::memcmp(c.key.data(), it->first.data(), KeyBytes()), 0);
                SkipOutcome out;
                ASSERT_EQ(tree_->Skip(c, 1, &out).cause(), Cause::None);
                ++it;
                if (out == SkipOutcome::AtBottom) break;
                ASSERT_NE(it, model_.end());
            }
            ASSERT_EQ(it, model_.end());
            // A skip past the end stands on the last key.
            ASSERT_EQ(c.recno, model_.rbegin()->second);
        }

        void WalkBackward()
        {
            Cursor c;
            const Status st = tree_->Bottom(c);
            if (model_.empty()) {
                ASSERT_EQ(st.cause(), Cause::NotFound);
                return;
            }
            ASSERT_EQ(st.cause(), Cause::None);
            auto it = model_.rbegin();
            for (;;) {
                ASSERT_EQ(c.recno, it->second);
                SkipOutcome out;
                ASSERT_EQ(tree_->Skip(c, -1, &out).cause(), Cause::None);
                ++it;
                if (out == SkipOutcome::AtTop) break;
            }
            ASSERT_EQ(it, model_.rend());
            ASSERT_EQ(c.recno, model_.begin()->second);
        }

        void SeekSome()
        {
            for (int i = 0; i < 20; ++i) {
                std::string key = MakeKey(int64_t(rng_() % 1000003) - 2);
                if (pattern_ == Pattern::Duplicates) key = MakeKey(int64_t(rng_() % 9) - 1);
                if (!model_.empty() && i % 2 == 0) {
                    auto it = model_.begin();
                    std::advance(it, rng_() % model_.size());
                    key = it->first;
                }
                Cursor c;
                SeekOutcome out;
                uint32_t found = 0;
                ASSERT_EQ(tree_->Find(c, Bytes(key), KeyBytes(), 0, &out, &found), Status::Ok());
                auto lb = model_.lower_bound(key);
                if (lb == model_.end()) {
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
                    for (auto it = lb; it != model_.end() && it->first == key && checked++ < 8;
                         ++it) {
                        ASSERT_EQ(tree_->Find(c, Bytes(key), KeyBytes(), it->second, &out, &found),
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

        // Character prefixes, present and absent: the search stands on the first key
        // that begins with the prefix or is greater, wherever that run of keys starts.
        void SeekPrefixes()
        {
            if (shape_.numeric || model_.empty() || KeyBytes() < 2) return;
            for (int i = 0; i < 20; ++i) {
                auto it = model_.begin();
                std::advance(it, rng_() % model_.size());
                std::string prefix =
                    it->first.substr(0, 1 + rng_() % std::min<size_t>(11, KeyBytes() - 1));
                if (i % 2) prefix.back() = char(prefix.back() + 1);
                Cursor c;
                SeekOutcome out;
                uint32_t found = 0;
                ASSERT_EQ(tree_->Find(c, Bytes(prefix), prefix.size(), 0, &out, &found),
                          Status::Ok());
                auto lb = model_.lower_bound(prefix);
                if (lb == model_.end()) {
                    ASSERT_EQ(out, SeekOutcome::PastEnd) << prefix;
                    continue;
                }
                const bool begins = lb->first.compare(0, prefix.size(), prefix) == 0;
                ASSERT_EQ(out, begins ? SeekOutcome::FoundShorter : SeekOutcome::NextGreater)
                    << prefix;
                ASSERT_EQ(found, lb->second) << prefix;
            }
        }

        Shape shape_;
        Pattern pattern_;
        tktest::TempDir dir_;
        tk::os::FileHandle file_ = tk::os::kNoFile;
        std::unique_ptr<Tree> tree_;
        std::multimap<std::string, uint32_t, KeyLess> model_;
        std::map<uint32_t, std::string> keyOf_;
        std::mt19937 rng_{12345};
        int64_t counter_ = 0;
        uint64_t inserts_ = 0;
        uint32_t maxDepth_ = 0;
    };
};

struct KindName {
    template <class Kind>
    static std::string GetName(int)
    {
        return std::is_same_v<Kind, NdxKind> ? "Ndx" : "Ntx";
    }
};

using Kinds = ::testing::Types<NdxKind, NtxKind>;
TYPED_TEST_SUITE(TreeModel, Kinds, KindName);

TYPED_TEST(TreeModel, Ascending)
{
    this->RunAll(Pattern::Ascending);
}
TYPED_TEST(TreeModel, Descending)
{
    this->RunAll(Pattern::Descending);
}
TYPED_TEST(TreeModel, Random)
{
    this->RunAll(Pattern::Random);
}
TYPED_TEST(TreeModel, Duplicates)
{
    this->RunAll(Pattern::Duplicates);
}

}  // namespace
