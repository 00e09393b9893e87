// The driver the fuzz targets of both index trees share: the input becomes a file in
// memory, the tree over it is walked both ways, searched and changed.  Every operation
// must end with a status: no crash, no out-of-bounds access, no hang; changes on a
// file that checked sound must leave it sound.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "index/tree_cursor.h"

namespace fuzz {

// The largest input a tree target takes.
inline constexpr size_t kMaxTreeInput = 64 * 1024;

// A file in memory holding `data`.
inline int MemoryFile(const char* name, const uint8_t* data, size_t size)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    return fd;
}

template <class Tree>
void Walk(Tree& tree, bool forward)
{
    tk::index::TreeCursor c;
    if (!(forward ? tree.Top(c) : tree.Bottom(c)).ok()) return;
    for (int i = 0; i < 2000; ++i) {
        tk::index::SkipOutcome out;
        if (!tree.Skip(c, forward ? 1 : -1, &out).ok()) return;
        if (out != tk::index::SkipOutcome::Moved) return;
    }
}

// Runs the walks, searches and changes on `tree`, whose file holds the input.
template <class Tree, class Stats>
void ExerciseTree(Tree& tree, const uint8_t* data, size_t size)
{
    if (!tree.ReadHeader().ok()) return;
    const size_t searchLength = tree.header().keyLength;
    Stats stats;
    const bool sound = tree.Check(&stats).ok();
    Walk(tree, true);
    Walk(tree, false);
    uint8_t key[tk::index::kMaxTreeKeyLength];
    std::memset(key, size ? data[size / 2] : 'A', sizeof key);
    tk::index::TreeCursor c;
    tk::index::SeekOutcome out;
    uint32_t found;
    (void)tree.Find(c, key, 3, 0, &out, &found);
    (void)tree.Find(c, key, searchLength, 7, &out, &found);
    tk::index::SkipOutcome moved;
    (void)tree.Skip(c, -3, &moved);
    for (uint32_t r = 1; r <= 60; ++r) {
        key[0] = uint8_t(r * 37);
        (void)tree.Insert(c, key, 100000 + r);
    }
    for (uint32_t r = 1; r <= 60; r += 2) {
        key[0] = uint8_t(r * 37);
        (void)tree.Remove(c, key, 100000 + r);
    }
    (void)tree.Update(c, 100002, key, key);
    if (sound && !tree.Check(&stats).ok()) std::abort();
}

}  // namespace fuzz
