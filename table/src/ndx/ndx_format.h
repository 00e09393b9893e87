// The .NDX index kind as the tree engine sees it (index/tree_engine.h): its file
// name, header check, key shape and seek-key form, over the tree of ndx_tree.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/index_block.h"
#include "index/index_rebuild.h"
#include "index/tree_engine.h"
#include "ndx/ndx_layout.h"
#include "ndx/ndx_tree.h"

namespace tk::ndx {

struct NdxFormat {
    using Tree = ndx::Tree;
    static constexpr uint8_t kKind = TK_INDEX_NDX;
    static constexpr size_t kExpressionRoom = kHdrExpressionSize;

    static std::string WithExtension(const char* name);
    static Status Describe(DbfTable* table, os::FileHandle file, IndexBlock& block);
    static Tree MakeTree(const IndexBlock& block);
    static Status NewForm(DbfTable* table, const char* expression, const CompiledExpr* key,
                          index::KeyForm* form);
    static Status NewWriter(os::FileHandle file, const index::KeyForm& form,
                            const std::string& expression, Tree* rebuilt,
                            std::unique_ptr<index::BulkTarget>* writer);
    // A seek key is the text up to its NUL, cut to the key length, for a character
    // index, or the 8-byte double of a numeric or date index.
    static bool SeekKey(const IndexBlock& block, const void* key, std::string* storage,
                        const uint8_t** search, size_t* length);
    static int Compare(const IndexBlock& block, const uint8_t* a, const uint8_t* b, size_t length);
};

// The .NDX engine: the index engine of kind 0.
using NdxEngine = index::TreeEngine<NdxFormat>;

}  // namespace tk::ndx

extern template class tk::index::TreeEngine<tk::ndx::NdxFormat>;
