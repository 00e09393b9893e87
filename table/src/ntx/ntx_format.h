// The .NTX index kind as the tree engine sees it (index/tree_engine.h): its file
// name, header check, key shape and seek-key form, over the tree of ntx_tree.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "index/index_block.h"
#include "index/index_rebuild.h"
#include "index/tree_engine.h"
#include "ntx/ntx_layout.h"
#include "ntx/ntx_tree.h"

namespace tk::ntx {

struct NtxFormat {
    using Tree = ntx::Tree;
    static constexpr uint8_t kKind = TK_INDEX_NTX;
    static constexpr size_t kExpressionRoom = kHdrExpressionSize;

    static std::string WithExtension(const char* name);
    static Status Describe(DbfTable* table, os::FileHandle file, IndexBlock& block);
    static Tree MakeTree(const IndexBlock& block);
    static Status NewForm(DbfTable* table, const char* expression, const CompiledExpr* key,
                          index::KeyForm* form);
    static Status NewWriter(os::FileHandle file, const index::KeyForm& form,
                            const std::string& expression, Tree* rebuilt,
                            std::unique_ptr<index::BulkTarget>* writer);
    // The seek key is text for every key type: characters, "CCYYMMDD", or a number
    // (as STR or the field gives it, blanks around it allowed), which is sought in its
    // stored form.
    static bool SeekKey(const IndexBlock& block, const void* key, std::string* storage,
                        const uint8_t** search, size_t* length);
    // Every stored .NTX key orders as unsigned bytes.
    static int Compare(const IndexBlock& block, const uint8_t* a, const uint8_t* b, size_t length);
};

// The .NTX engine: the index engine of kind 1.
using NtxEngine = index::TreeEngine<NtxFormat>;

}  // namespace tk::ntx

extern template class tk::index::TreeEngine<tk::ntx::NtxFormat>;
