// Trees another program may have left in .NTX files: shapes this engine never builds
// are read, sought and maintained.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ntx_test_util.h"
#include "table_fixture.h"

namespace {

using tk::Cause;
using tk::ntx::Cursor;
using tk::ntx::SeekOutcome;
using tk::ntx::SkipOutcome;
using tk::ntx::Tree;
using tk::ntx::TreeStats;

const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A page of a hand-laid file: items (left child, record, key) and the right-most child.
struct Hand {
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
    h.pageCount = 6;
    std::vector<uint8_t> file(6 * tk::ntx::kPageSize, 0);
    tk::ntx::EncodeHeader(
        h, std::span<uint8_t, tk::ntx::kHeaderBytes>(file.data(), tk::ntx::kHeaderBytes));
    for (const Hand& hp : pages) {
        tk::ntx::Page p;
        p.InitSlots(h);
        p.offset = hp.offset;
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
        ASSERT_NO_FATAL_FAILURE(expectModel());
    }
    (void)tk::os::CloseFile(fd);
}

}  // namespace
