/*
 * Gathers the .NDX functions into one constant operation table.
 */
#include "index/index_ops.h"
#include "ndx/ndx_slot.h"

namespace tk::index {

// Entries bind by position, so their order must match IndexOps.
const IndexOps kNdxOps = {NdxOpen,   NdxCreate, NdxClose,  NdxKeyLen, NdxReindex, NdxBottom, NdxTop,
                          NdxSkip,   NdxUpdate, NdxFind,   NdxInsert, NdxDelete,  NdxSeek};

}  // namespace tk::index
