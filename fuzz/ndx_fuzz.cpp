// Opens an arbitrary byte string as an .NDX file and walks, searches and changes it
// (tree_driver.h).
//
// Input: the file's bytes.  The first byte's low bit picks character or numeric keys
// (the key kind comes from the expression, never from the file).
#include "ndx/ndx_tree.h"
#include "tree_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tk::ndx;
    if (size > fuzz::kMaxTreeInput) return 0;
    const int fd = fuzz::MemoryFile("ndx", data, size);
    const KeyKind kind = (size && (data[0] & 1)) ? KeyKind::Numeric : KeyKind::Character;
    Tree tree(fd, kind);
    fuzz::ExerciseTree<Tree, TreeStats>(tree, data, size);
    close(fd);
    return 0;
}
