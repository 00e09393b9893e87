// Opens an arbitrary byte string as an .NTX file and walks, searches and changes it.
//
// Input: the file's bytes.  Every operation must end with a status: no crash, no
// out-of-bounds access, no hang; changes on a file that checked sound must leave it
// sound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ntx/ntx_tree.h"

namespace {

using namespace tk::ntx;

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
    int fd = memfd_create("ntx", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != ssize_t(size)) std::abort();
    Tree tree(fd);
    if (tree.ReadHeader().ok()) {
        TreeStats stats;
        const bool sound = tree.Check(&stats).ok();
        Walk(tree, true);
        Walk(tree, false);
        uint8_t key[kMaxKeyLength];
        std::memset(key, size ? data[size / 2] : 'A', sizeof key);
        const size_t length = tree.header().keyLength;
        Cursor c;
        SeekOutcome out;
        uint32_t found;
        (void)tree.Find(c, key, 3, 0, &out, &found);
        (void)tree.Find(c, key, length, 7, &out, &found);
        SkipOutcome moved;
        (void)tree.Skip(c, -3, &moved);
        for (uint32_t r = 1; r <= 60; ++r) {
            key[0] = uint8_t(r * 37);
            (void)tree.Insert(c, key, 100000 + r);
        }
        for (uint32_t r = 1; r <= 60; r += 2) {
            key[0] = uint8_t(r * 37);
            (void)tree.Remove(c, key, 100000 + r);
        }
        if (sound && !tree.Check(&stats).ok()) std::abort();
    }
    close(fd);
    return 0;
}
