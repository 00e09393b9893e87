// Opens an arbitrary byte string as an .NTX file and walks, searches and changes it
// (tree_driver.h).
//
// Input: the file's bytes.
#include "ntx/ntx_tree.h"
#include "tree_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tk::ntx;
    if (size > fuzz::kMaxTreeInput) return 0;
    const int fd = fuzz::MemoryFile("ntx", data, size);
    Tree tree(fd);
    fuzz::ExerciseTree<Tree, TreeStats>(tree, data, size);
    close(fd);
    return 0;
}
