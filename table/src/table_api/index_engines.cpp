// The engines of the index kinds.  The index layer asks for one by kind; only this
// layer, above both engines, knows them.
#include "table_api/index_engines.h"

#include "index/index_engine.h"
#include "tabkit.h"

namespace tk {

std::unique_ptr<index::IndexEngine> index::MakeEngine(int kind)
{
    if (kind == TK_INDEX_NDX) return std::make_unique<ndx::NdxEngine>();
    if (kind == TK_INDEX_NTX) return std::make_unique<ntx::NtxEngine>();
    return nullptr;
}

}  // namespace tk
