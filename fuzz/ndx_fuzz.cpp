// Opens an arbitrary byte string as an .NDX file and walks, searches and changes it.
//
// Input: the file's bytes.  The first byte's low bit picks character or numeric keys
// (the key kind comes from the expression, never from the file).  Every operation
// must end with a status: no crash, no out-of-bounds access, no hang.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ndx/ndx_tree.h"

namespace {

using namespace tk::ndx;

void Walk(Tree& tree, bool forward)
{
    Cursor c;
    if (!(forward ? tree.Top(c) : tree.Bottom(c)).ok()) return;
    for (int i = 0; i < 2000; ++i) {
        SkipOutcome out;
        if (!tree.Skip(c, forward ? 1 : -1, &out).ok()) return;
        if (out != SkipOutcome::Moved) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024) return 0;
    int fd = memfd_create("ndx", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    const KeyKind kind = (size && (data[0] & 1)) ? KeyKind::Numeric : KeyKind::Character;
    Tree tree(fd, kind);
    if (tree.ReadHeader().ok()) {
        TreeStats stats;
        bool sound = tree.Check(&stats).ok();
        Walk(tree, true);
        Walk(tree, false);
        uint8_t key[kMaxKeyLength];
        std::memset(key, size ? data[size / 2] : 'A', sizeof key);
        Cursor c;
        SeekOutcome out;
        uint32_t found;
        (void)tree.Find(c, key, 3, 0, &out, &found);
        (void)tree.Find(c, key, kMaxKeyLength, 7, &out, &found);
        SkipOutcome moved;
        (void)tree.Skip(c, -3, &moved);
        // Changes on a file that checked sound must leave it sound.
        for (uint32_t r = 1; r <= 40; ++r) {
            key[0] = uint8_t(r * 37);
            (void)tree.Insert(c, key, 100000 + r);
        }
        (void)tree.Remove(c, key, 100040);
        (void)tree.Update(c, 100001, key, key);
        if (sound && !tree.Check(&stats).ok()) std::abort();
    }
    close(fd);
    return 0;
}
