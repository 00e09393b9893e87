// The .NTX index kind as the tree engine sees it (index/tree_engine.h): its file
// name, header check, key shape and seek-key form, over the tree of ntx_tree.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/index_block.h"
#include "index/tree_engine.h"
#include "index/tree_format.h"
#include "ntx/ntx_layout.h"
#include "ntx/ntx_tree.h"

namespace tk::ntx {

using NtxFormat = index::TreeFormat<Tree>;

// The .NTX engine: the index engine of kind 1.
using NtxEngine = index::TreeEngine<NtxFormat>;

}  // namespace tk::ntx

extern template class tk::index::TreeEngine<tk::ntx::NtxFormat>;
