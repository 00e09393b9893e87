// What the tree engine (index/tree_engine.h) asks of one index kind: its tree and a
// small description of its files.  Each kind defines the members of its own
// TreeFormat<Tree> in its folder (ndx/ndx_format.cpp, ntx/ntx_format.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/status.h"
#include "dbf/table.h"
#include "index/index_block.h"
#include "index/index_rebuild.h"
#include "index/key_form.h"
#include "os/os.h"

namespace tk::index {

// What a kind's header says of its key.
struct HeaderKey {
    std::string expression;
    uint16_t keyLength = 0;
    uint16_t decimals = 0;
    bool numeric = false;  // the file holds numbers or dates
};

template <class TreeType>
struct TreeFormat {
    // The tree over one file: Top, Bottom, Skip, Find, Insert, Remove, Update,
    // ReadHeader, UseCache and Forget, positioned by a TreeCursor.
    using Tree = TreeType;

    // The files of the kind.
    struct Files {
        uint8_t kind;           // the IndexKind
        bool binaryNumbers;     // numeric and date seek keys are 8-byte doubles
        size_t headerBytes;     // the header at the start of a file (see DecodeKey)
        size_t expressionRoom;  // bytes of the header's key expression, NUL included
    };
    static const Files kFiles;

    // The file name, the kind's default extension added when it has none.
    static std::string WithExtension(const char* name);
    // Checks the header bytes at the start of a file (against the file's size) and
    // gives the key they describe; false when they are no header of the kind.
    static bool DecodeKey(const uint8_t* bytes, uint64_t fileSize, HeaderKey* key);
    // Whether the file's keys have a form this kind stores for keys of `type`.
    static bool KeyFits(char type, const HeaderKey& key);
    // The tree over the block's file.
    static Tree MakeTree(const IndexBlock& block);
    // The stored key a new index of `expression` (compiled: `key`) gets; -116 when no
    // index of the kind can hold it.
    static Status NewForm(DbfTable* table, const char* expression, const CompiledExpr* key,
                          KeyForm* form);
    // The bulk writer of a new file.  `rebuilt` is the tree a reindex replaces, whose
    // layout the new file may keep; nullptr for a new index.
    static Status NewWriter(os::FileHandle file, const KeyForm& form, const std::string& expression,
                            Tree* rebuilt, std::unique_ptr<BulkTarget>* writer);
    // The stored form of a seek key: `search` and `length` (in `storage` when the key
    // had to be converted).  False when the key is no key of the index (-4).
    static bool SeekKey(const IndexBlock& block, const void* key, std::string* storage,
                        const uint8_t** search, size_t* length);
    // How two stored keys order over `length` bytes: negative, 0 or positive.
    static int Compare(const IndexBlock& block, const uint8_t* a, const uint8_t* b, size_t length);
};

}  // namespace tk::index
