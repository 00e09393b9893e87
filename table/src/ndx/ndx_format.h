// The .NDX index kind as the tree engine sees it (index/tree_engine.h): its file
// name, header check, key shape and seek-key form, over the tree of ndx_tree.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/index_block.h"
#include "index/tree_engine.h"
#include "index/tree_format.h"
#include "ndx/ndx_layout.h"
#include "ndx/ndx_tree.h"

namespace tk::ndx {

using NdxFormat = index::TreeFormat<Tree>;

// The .NDX engine: the index engine of kind 0.
using NdxEngine = index::TreeEngine<NdxFormat>;

}  // namespace tk::ndx

extern template class tk::index::TreeEngine<tk::ndx::NdxFormat>;
