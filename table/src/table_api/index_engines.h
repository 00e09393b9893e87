// The engines of the index kinds: the one tree engine (index/tree_engine.h) over the
// format of each kind, whose members ndx/ndx_format.cpp and ntx/ntx_format.cpp define
// (and where each engine is instantiated).
#pragma once

#include "index/tree_engine.h"
#include "index/tree_format.h"
#include "ndx/ndx_tree.h"
#include "ntx/ntx_tree.h"

namespace tk::ndx {
using NdxEngine = index::TreeEngine<index::TreeFormat<Tree>>;  // kind 0
}  // namespace tk::ndx

namespace tk::ntx {
using NtxEngine = index::TreeEngine<index::TreeFormat<Tree>>;  // kind 1
}  // namespace tk::ntx

extern template class tk::index::TreeEngine<tk::index::TreeFormat<tk::ndx::Tree>>;
extern template class tk::index::TreeEngine<tk::index::TreeFormat<tk::ntx::Tree>>;
