// The .NTX engine against an ordered multimap of (key, record number): thousands of
// inserts, updates and deletes in ascending, descending, random and duplicate-heavy
// orders, each batch checked by full walks both ways, seeks of present and absent
// keys, and the shape of a balanced tree (every leaf at one depth, a child in every
// position of an inner page, no page but the root below half full, the depth of a
// B-tree of that many keys).
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ntx_test_util.h"
#include "table_fixture.h"

namespace {

using tk::Cause;
using tk::Status;
using tk::ntx::Cursor;
using tk::ntx::SeekOutcome;
using tk::ntx::SkipOutcome;
using tk::ntx::Tree;
using tk::ntx::TreeStats;

// Selects the sequence that NextValue draws keys from, and with it where in the tree the inserts
// land: at the right edge, at the left edge, spread out, or piled onto seven values.
enum class Pattern { Ascending, Descending, Random, Duplicates };

// One run of the suite. The name becomes part of the test's name, so it has to be unique and made
// of letters and digits, as GoogleTest demands.
struct Case {
    const char* name;
    uint16_t keyLength;
    Pattern pattern;
};

// The pointer looks into the string's own buffer, so it holds only while that string lives and is
// not changed. A temporary passed straight into a call, as in Bytes(key(text)), lasts until that
// call has returned.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Each change goes to both tree_ and model_, and Verify compares the two. The helpers use ASSERT,
// which only returns from the helper itself, so the test body has to wrap each call in
// ASSERT_NO_FATAL_FAILURE to stop at the first difference.
class NtxModel : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        file_ = ntxtest::CreateEmptyIndex(dir_.File("model.ntx"), GetParam().keyLength);
        ASSERT_NE(file_, tk::os::kNoFile);
        tree_ = std::make_unique<Tree>(file_);
    }
    void TearDown() override { (void)tk::os::CloseFile(file_); }

    uint16_t KeyLength() const { return GetParam().keyLength; }

    // Builds a key whose byte order is the order of the values. The offset keeps negative values
    // positive and the zero padding gives a fixed width: -3 becomes 000499999997. A 10-byte key
    // drops the two leading zeros and still holds the whole number. A 1-byte key keeps the last
    // digit alone, so -1 becomes 9 and sorts above 0 to 6.
    std::string MakeKey(int64_t value) const
    {
        char text[32];
        std::snprintf(text, sizeof text, "%012lld", static_cast<long long>(value + 500000000));
        // Keys longer than the twelve digits are filled up with blanks on the right, so a 255-byte
        // key differs from another only in its first twelve bytes.
        std::string k(KeyLength(), ' ');
        const size_t n = std::strlen(text);
        // Short keys keep the low digits, so that they still differ.
        if (k.size() >= n)
            std::memcpy(k.data(), text, n);
        else
            std::memcpy(k.data(), text + n - k.size(), k.size());
        return k;
    }

    // Ascending gives 0, 1, 2 and so on, Descending 0, -1, -2. Duplicates draws from 0 to 6, so
    // the first 1500 inserts make runs of about 214 equal keys that differ only by record number.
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
                return int64_t(rng_() % 7);
        }
        // Each enumerator returns inside the switch; this line only gives the function a value for
        // an enum value outside the list.
        return 0;
    }

    // An index entry is the pair of key and record number. The same key under another record is
    // welcome, but the second insert of an identical pair must answer Duplicate and leave the tree
    // as it was; the counts and walks in Verify would show a stray entry. The model is changed
    // only after the tree has passed both checks.
    void Insert(const std::string& key, uint32_t recno)
    {
        Cursor c;
        ASSERT_EQ(tree_->Insert(c, Bytes(key), recno).cause(), Cause::None);
        EXPECT_EQ(c.recno, recno);
        ASSERT_EQ(tree_->Insert(c, Bytes(key), recno).cause(), Cause::Duplicate);
        model_.emplace(key, recno);
        keyOf_[recno] = key;
    }

    // Takes the record number by value, since callers pass it out of the very keyOf_ entry that is
    // erased here. The second removal must answer NotFound, which shows that exactly the named
    // entry went and that equal keys of other records are not taken in its place.
    void Remove(uint32_t recno)
    {
        // The record must be present in keyOf_: operator[] would quietly add an empty key for an
        // unknown one. Callers pick the number from keyOf_ itself.
        const std::string key = keyOf_[recno];
        Cursor c;
        ASSERT_EQ(tree_->Remove(c, Bytes(key), recno).cause(), Cause::None);
        ASSERT_EQ(tree_->Remove(c, Bytes(key), recno).cause(), Cause::NotFound);
        // Erasing by key would drop the entries of every record with that key, so the one with
        // this record number is searched for in the range. The loop has to stop right after the
        // erase, because the iterator is no longer valid then.
        auto range = model_.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == recno) {
                model_.erase(it);
                break;
            }
        keyOf_.erase(recno);
    }

    // Checks the structure first and the contents after it, so a broken page is reported as such
    // before the walks and seeks run over it.
    void Verify()
    {
        TreeStats stats;
        ASSERT_EQ(tree_->Check(&stats).cause(), Cause::None);
        ASSERT_EQ(stats.keys, model_.size());
        EXPECT_TRUE(stats.leavesLevel);
        EXPECT_TRUE(stats.shaped);
        const uint16_t max = tree_->header().max;
        // A tree of one page has only its root, which may be less than half full, so there is no
        // fill to compare.
        if (stats.pages > 1) {
            EXPECT_GE(stats.minNonRootFill, max / 2);
        }
        // A B-tree whose pages hold at least max / 2 items (the root one) has at most
        // this many levels.
        const double fanout = std::floor(max / 2.0) + 1;
        // An empty model counts as one key, which makes the logarithm 0 and the bound 2.
        const double keys = std::max<double>(double(model_.size()), 1);
        // The textbook limit for the levels is 1 + floor(log((n + 1) / 2) / log(fanout)); the last
        // + 1 leaves one level to spare. For 1500 keys and a fanout of 26 the quotient is about
        // 2.03, so the bound is 1 + 2 + 1 = 4.
        const double bound = 1 + std::floor(std::log((keys + 1) / 2) / std::log(fanout)) + 1;
        EXPECT_LE(stats.depth, bound) << model_.size() << " keys";
        // Remembers the deepest tree of the whole run, which the test needs after the index has
        // been emptied again.
        maxDepth_ = std::max(maxDepth_, stats.depth);
        WalkForward();
        WalkBackward();
        SeekSome();
        SeekPrefixes();
    }

    // Steps through tree and model side by side. Among equal keys the model keeps the order of
    // insertion, so the record numbers match only if the tree puts a new entry behind the older
    // ones with the same key.
    void WalkForward()
    {
        Cursor c;
        Status st = tree_->Top(c);
        if (model_.empty()) {
            ASSERT_EQ(st.cause(), Cause::NotFound);
            return;
        }
        ASSERT_EQ(st.cause(), Cause::None);
        auto it = model_.begin();
        for (;;) {
            ASSERT_EQ(c.recno, it->second);
            ASSERT_EQ(std::memcmp(c.key.data(), it->first.data(), KeyLength()), 0);
            SkipOutcome out;
            ASSERT_EQ(tree_->Skip(c, 1, &out).cause(), Cause::None);
            // The model moves on before the outcome is looked at. At the bottom it must therefore
            // have reached its end, and at any other time it must not, or the next comparison
            // would read past it.
            ++it;
            if (out == SkipOutcome::AtBottom) break;
            ASSERT_NE(it, model_.end());
        }
        ASSERT_EQ(it, model_.end());
        // A skip that runs off the end reports AtBottom with cause None and leaves the cursor on
        // the last entry instead of clearing it.
        ASSERT_EQ(c.recno, model_.rbegin()->second);
    }

    // The mirror of WalkForward, with reverse iterators. Record numbers alone are compared, as the
    // keys were already matched on the way forward.
    void WalkBackward()
    {
        Cursor c;
        Status st = tree_->Bottom(c);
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
        // Skipping back from the first entry leaves the cursor there, just as the bottom does for
        // the forward walk.
        ASSERT_EQ(c.recno, model_.begin()->second);
    }

    // Seeks with full-length keys. Even rounds take a key out of the model, odd rounds a made-up
    // one that may be absent, so hits, gaps and the range past the end all come up.
    void SeekSome()
    {
        for (int i = 0; i < 20; ++i) {
            // Gives -2 to 1000000, while the Random pattern inserts 0 to 999999, so the seeks can
            // fall just outside the stored range at either end.
            std::string key = MakeKey(int64_t(rng_() % 1000003) - 2);
            // Gives -1 to 7 around the stored values 0 to 6. With ten-byte keys that is one below
            // and one above; with one-byte keys both 9 and 7 lie above.
            if (GetParam().pattern == Pattern::Duplicates) key = MakeKey(int64_t(rng_() % 9) - 1);
            if (!model_.empty() && i % 2 == 0) {
                auto it = model_.begin();
                std::advance(it, rng_() % model_.size());
                key = it->first;
            }
            Cursor c;
            SeekOutcome out;
            uint32_t found = 0;
            // Record number 0 asks for the key alone and must give the first of its entries. Real
            // records start at 1, so 0 can also stand for nothing found.
            ASSERT_EQ(tree_->Find(c, Bytes(key), KeyLength(), 0, &out, &found), Status::Ok());
            auto lb = model_.lower_bound(key);
            if (lb == model_.end()) {
                ASSERT_EQ(out, SeekOutcome::PastEnd);
                ASSERT_EQ(found, 0u);
                if (!model_.empty()) {
                    // A seek past the end still leaves the cursor on the last entry.
                    ASSERT_EQ(c.recno, model_.rbegin()->second);
                }
            } else if (lb->first == key) {
                ASSERT_EQ(out, SeekOutcome::Found);
                ASSERT_EQ(found, lb->second);
                int checked = 0;
                // With a record number the seek must hit that very entry within a run of equal
                // keys. Eight per run are tried, since a run can hold hundreds.
                for (auto it = lb; it != model_.end() && it->first == key && checked++ < 8; ++it) {
                    ASSERT_EQ(tree_->Find(c, Bytes(key), KeyLength(), it->second, &out, &found),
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

    // Seeks with fewer bytes than the key length. A key that begins with the prefix is reported as
    // FoundShorter, apart from the Found of a full key.
    void SeekPrefixes()
    {
        // A one-byte key has no shorter prefix to seek.
        if (model_.empty() || KeyLength() < 2) return;
        for (int i = 0; i < 20; ++i) {
            auto it = model_.begin();
            std::advance(it, rng_() % model_.size());
            // The length is 1 to 9 for ten-byte keys and 1 to 11 for those of twelve bytes or
            // more, so the prefix ends among the digits and not in the blank filling.
            std::string prefix =
                it->first.substr(0, 1 + rng_() % std::min<size_t>(11, KeyLength() - 1));
            // Raises the last character, so 04 becomes 05 and a final 9 becomes a colon, which no
            // key contains. The prefix may then match nothing, and the seek has to stop at the
            // next greater key.
            if (i % 2) prefix.back() = char(prefix.back() + 1);
            Cursor c;
            SeekOutcome out;
            uint32_t found = 0;
            ASSERT_EQ(tree_->Find(c, Bytes(prefix), prefix.size(), 0, &out, &found), Status::Ok());
            // A string sorts before any longer one that begins with it, so this finds the first
            // key with the prefix, or else the first key above it.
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

    ntxtest::TempDir dir_;
    tk::os::FileHandle file_ = tk::os::kNoFile;
    std::unique_ptr<Tree> tree_;
    // Since C++11 a multimap puts a new element behind those with an equal key. The expected order
    // of duplicates in the walks and seeks rests on that.
    std::multimap<std::string, uint32_t> model_;
    // The way back from a record to its key, as a table would supply it. It holds the same entries
    // as model_ and serves to pick a random live record.
    std::map<uint32_t, std::string> keyOf_;
    // The fixed seed makes each run repeat the same operations, so a failure can be reproduced.
    std::mt19937 rng_{12345};
    int64_t counter_ = 0;
    uint32_t maxDepth_ = 0;
};

// The rows of the phase table are inserts, updates and deletes. The live entries number 1500 after
// the first phase, then 1600, 1600 and 1500, before the last loop removes them all.
TEST_P(NtxModel, InsertsUpdatesDeletesAgreeWithModel)
{
    uint32_t nextRecno = 1;
    // Grow, churn, shrink, grow again; then empty the index completely.
    const int phases[][3] = {{1500, 0, 0}, {600, 500, 500}, {0, 300, 0}, {300, 200, 400}};
    for (const auto& phase : phases) {
        int inserts = phase[0], updates = phase[1], deletes = phase[2];
        while (inserts + updates + deletes > 0) {
            // Draws among all steps still to do, so the kinds are mixed in proportion and each
            // runs out exactly. In the second phase 0 to 599 means insert, 600 to 1099 update and
            // 1100 to 1599 delete.
            const int pick = int(rng_() % uint32_t(inserts + updates + deletes));
            if (pick < inserts) {
                ASSERT_NO_FATAL_FAILURE(Insert(MakeKey(NextValue()), nextRecno++));
                --inserts;
            } else if (pick < inserts + updates) {
                // Counted before the test for an empty index, so that a skipped step still brings
                // the loop closer to its end.
                --updates;
                if (keyOf_.empty()) continue;
                auto it = keyOf_.begin();
                std::advance(it, rng_() % keyOf_.size());
                // Copied out because Remove erases the entry that the iterator points to. The
                // record keeps its number and gets a new key, as when a field of the record is
                // edited.
                const uint32_t recno = it->first;
                ASSERT_NO_FATAL_FAILURE(Remove(recno));
                ASSERT_NO_FATAL_FAILURE(Insert(MakeKey(NextValue()), recno));
            } else {
                --deletes;
                if (keyOf_.empty()) continue;
                auto it = keyOf_.begin();
                std::advance(it, rng_() % keyOf_.size());
                ASSERT_NO_FATAL_FAILURE(Remove(it->first));
            }
            // A full check walks everything, so it runs once in 250 steps and not after each one.
            if ((inserts + updates + deletes) % 250 == 0) {
                ASSERT_NO_FATAL_FAILURE(Verify());
            }
        }
        ASSERT_NO_FATAL_FAILURE(Verify());
    }
    while (!keyOf_.empty()) ASSERT_NO_FATAL_FAILURE(Remove(keyOf_.begin()->first));
    // Top, Bottom and the seeks must also cope with the emptied tree.
    ASSERT_NO_FATAL_FAILURE(Verify());
    Cursor c;
    SkipOutcome out;
    // With no entry to stand on, a skip from a fresh cursor is NotFound and not AtBottom.
    EXPECT_EQ(tree_->Skip(c, 1, &out).cause(), Cause::NotFound);
    // Makes sure the run did build a tree of at least two levels; on a single page no split or
    // merge would have been exercised.
    EXPECT_GE(maxDepth_, 2u);
}

// The key length decides how many items fit a page. At 255 bytes a page takes only a few, so it
// splits and merges often and the tree grows deep; at 1 byte it takes many, with seven distinct
// keys among them.
const Case kCases[] = {
    {"Ascending", 10, Pattern::Ascending},
    {"Descending", 10, Pattern::Descending},
    {"Random", 10, Pattern::Random},
    {"Duplicates", 10, Pattern::Duplicates},
    {"OneByteDuplicates", 1, Pattern::Duplicates},
    {"WideRandom", 255, Pattern::Random},
    {"WideAscending", 255, Pattern::Ascending},
    {"MidDuplicates", 50, Pattern::Duplicates},
};

INSTANTIATE_TEST_SUITE_P(Patterns, NtxModel, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A page of a hand-laid file: items (left child, record, key) and the right-most child.
struct Hand {
    // The byte position of the page in the file. Child references use the same unit, with 0 for no
    // child.
    uint32_t offset;
    std::vector<std::tuple<uint32_t, uint32_t, std::string>> items;
    uint32_t rightMost;
};

// The kind of tree another program may have left: a chain of right-most children, an
// inner item with a left subtree beside items without one, an inner page with no
// items but a right-most child.  It is walked, sought and changed until it is empty,
// checked against the model at every step.
TEST(NtxForeignShapes, ChainsHolesAndEmptyInnerPagesAreReadAndMaintained)
{
    // The layout in key order: A0, A1, then A1a and A1b from the left child of A2, then A2, A3,
    // B0, B1, through the empty page at 3072, and C0 to C2.
    ntxtest::TempDir dir;
    const std::string path = dir.File("chain.ntx");
    tk::ntx::Header h = tk::ntx::Header::ForNew(10, 0, false, "KEY");
    auto key = [](const char* text) {
        std::string k(10, ' ');
        std::memcpy(k.data(), text, std::strlen(text));
        return k;
    };
    const std::vector<Hand> pages = {
        {1024,
         {{0, 1, key("A0")}, {0, 2, key("A1")}, {5120, 3, key("A2")}, {0, 4, key("A3")}},
         2048},
        {2048, {{0, 5, key("B0")}, {0, 6, key("B1")}}, 3072},
        {3072, {}, 4096},
        {4096, {{0, 7, key("C0")}, {0, 8, key("C1")}, {0, 9, key("C2")}}, 0},
        {5120, {{0, 10, key("A1a")}, {0, 11, key("A1b")}}, 0},
    };
    h.root = 1024;
    // Counts the header block at offset 0 and the five pages behind it, which agrees with the file
    // size below.
    h.pageCount = 6;
    std::vector<uint8_t> file(6 * tk::ntx::kPageSize, 0);
    tk::ntx::EncodeHeader(
        h, std::span<uint8_t, tk::ntx::kHeaderBytes>(file.data(), tk::ntx::kHeaderBytes));
    for (const Hand& hp : pages) {
        tk::ntx::Page p;
        p.InitSlots(h);
        p.offset = hp.offset;
        // The count comes first and the items are filled in after it, up to the size of the
        // hand-laid list; it is 0 for the page at 3072.
        p.SetCount(uint16_t(hp.items.size()));
        for (size_t i = 0; i < hp.items.size(); ++i) {
            p.SetChild(i, std::get<0>(hp.items[i]));
            p.SetRecno(i, std::get<1>(hp.items[i]));
            std::memcpy(p.Key(i), std::get<2>(hp.items[i]).data(), 10);
        }
        p.SetRightMost(hp.rightMost);
        std::memcpy(file.data() + hp.offset, p.bytes, tk::ntx::kPageSize);
    }
    tktest::WriteBytes(path, file);
    const tk::os::FileHandle fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Tree tree(fd);

    std::multimap<std::string, uint32_t> model;
    for (const Hand& hp : pages)
        for (const auto& item : hp.items) model.emplace(std::get<2>(item), std::get<1>(item));
    // Leaves out the depth and fill checks of Verify, because this tree is sound without being
    // balanced: only the status of Check and the number of keys have to agree. Then it walks both
    // ways and seeks each entry.
    auto expectModel = [&] {
        TreeStats stats;
        ASSERT_EQ(tree.Check(&stats).cause(), Cause::None);
        ASSERT_EQ(stats.keys, model.size());
        Cursor c;
        if (model.empty()) {
            ASSERT_EQ(tree.Top(c).cause(), Cause::NotFound);
            return;
        }
        ASSERT_TRUE(tree.Top(c).ok());
        for (auto it = model.begin(); it != model.end(); ++it) {
            ASSERT_EQ(c.recno, it->second);
            SkipOutcome out;
            ASSERT_TRUE(tree.Skip(c, 1, &out).ok());
            // Only the step from the last entry has to report the bottom. An earlier stop would
            // show up as a repeated record number in the next round.
            if (std::next(it) == model.end()) {
                ASSERT_EQ(out, SkipOutcome::AtBottom);
            }
        }
        ASSERT_TRUE(tree.Bottom(c).ok());
        for (auto it = model.rbegin(); it != model.rend(); ++it) {
            ASSERT_EQ(c.recno, it->second);
            SkipOutcome out;
            ASSERT_TRUE(tree.Skip(c, -1, &out).ok());
        }
        // Seeks with the record number, as the twelve copies of an added key can be told apart
        // only by it.
        for (const auto& [k, r] : model) {
            SeekOutcome out;
            uint32_t found = 0;
            ASSERT_TRUE(tree.Find(c, Bytes(k), 10, r, &out, &found).ok());
            ASSERT_EQ(out, SeekOutcome::Found) << k;
            ASSERT_EQ(found, r);
        }
    };
    ASSERT_NO_FATAL_FAILURE(expectModel());
    // New keys everywhere, enough to split the pages they land in.
    uint32_t recno = 100;
    // Nine keys with twelve copies each bring the tree from 11 to 119 entries. They land before
    // the first key, after the last, and between the hand-laid ones on several pages.
    for (const char* text : {"A1c", "A", "B0a", "B2", "C3", "Z", "A2a", "B1a", "C1a"})
        for (int copies = 0; copies < 12; ++copies) {
            Cursor c;
            ASSERT_TRUE(tree.Insert(c, Bytes(key(text)), recno).ok()) << text;
            model.emplace(key(text), recno++);
        }
    ASSERT_NO_FATAL_FAILURE(expectModel());
    // Then everything again, the inner items first.
    std::vector<std::pair<std::string, uint32_t>> order(model.begin(), model.end());
    std::mt19937 rng(5);
    // The first place is kept out of the shuffle and then exchanged with A2, the inner item that
    // began with a left subtree, so its removal comes before any other. The rest follows in a
    // fixed random order.
    std::shuffle(order.begin() + 1, order.end(), rng);
    std::swap(order[0], *std::find_if(order.begin(), order.end(),
                                      [&](const auto& e) { return e.first == key("A2"); }));
    for (const auto& [k, r] : order) {
        Cursor c;
        ASSERT_TRUE(tree.Remove(c, Bytes(k), r).ok()) << k;
        auto range = model.equal_range(k);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == r) {
                model.erase(it);
                break;
            }
        // Checked after each of the 119 removals, down to the empty tree, where Top must answer
        // NotFound.
        ASSERT_NO_FATAL_FAILURE(expectModel());
    }
    (void)tk::os::CloseFile(fd);
}

}  // namespace
