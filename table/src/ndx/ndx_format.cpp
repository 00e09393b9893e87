// The .NDX index kind as the tree engine sees it: its file name, header check,
// key shape, seek-key form and bulk writer, over the tree of ndx_tree.h.
#include <cstring>
#include <memory>
#include <string>

#include "expr/expr.h"
#include "index/index_path.h"
#include "index/tree_engine.h"
#include "index/tree_format.h"
#include "ndx/ndx_bulk_load.h"
#include "ndx/ndx_key.h"
#include "ndx/ndx_key_type.h"
#include "ndx/ndx_layout.h"
#include "ndx/ndx_tree.h"
#include "tabkit.h"

namespace tk::ndx {

namespace {

// The bytes of a stored key of an expression's type and length; 0 when no index
// can hold it.
uint16_t StoredKeyLength(uint8_t type, int16_t length)
{
    if (type == 'C' && length >= 1 && length <= kMaxKeyLength) return uint16_t(length);
    if (type == 'N' || type == 'D') return kNumericKeyLength;
    return 0;
}

KeyKind KindOf(char keyType)
{
    return keyType == 'C' ? KeyKind::Character : KeyKind::Numeric;
}

}  // namespace

}  // namespace tk::ndx

namespace tk::index {

using namespace ndx;
using NdxFormat = TreeFormat<ndx::Tree>;

template <>
const NdxFormat::Files NdxFormat::kFiles{TK_INDEX_NDX, true, kPageSize, kHdrExpressionSize};

template <>
std::string NdxFormat::WithExtension(const char* name)
{
    return index::WithIndexExtension(name, ".Ndx");
}

template <>
bool NdxFormat::DecodeKey(const uint8_t* bytes, uint64_t, index::HeaderKey* key)
{
    Header header;
    if (!DecodeHeader(std::span<const uint8_t, kPageSize>(bytes, kPageSize), &header).ok())
        return false;
    *key = index::HeaderKey{header.expression, header.keyLength, 0, header.numericFlag == 1};
    return true;
}

template <>
bool NdxFormat::KeyFits(char, const index::HeaderKey&)
{
    return true;
}

template <>
Tree NdxFormat::MakeTree(const IndexBlock& block)
{
    return Tree(block.handle(), KindOf(block.keyType));
}

template <>
Status NdxFormat::NewForm(DbfTable*, const char*, const CompiledExpr* key, index::KeyForm* form)
{
    int16_t length = 0;
    const uint8_t type = KeyTypeOf(key, &length);
    const uint16_t keyLength = StoredKeyLength(type, length);
    if (keyLength == 0) return Status::Invalid(TK_ERR_INDEX_KIND);
    *form = index::KeyForm{TK_INDEX_NDX, char(type), keyLength, 0};
    return Status::Ok();
}

// Every .NDX file is laid out afresh from the key's type, length and expression.
template <>
Status NdxFormat::NewWriter(os::FileHandle file, const index::KeyForm& form,
                            const std::string& expression, Tree*,
                            std::unique_ptr<index::BulkTarget>* writer)
{
    *writer = std::make_unique<BulkLoader>(
        file, Header::ForNew(form.keyType, form.keyLength, expression));
    return Status::Ok();
}

// A seek key is the text up to its NUL, cut to the key length, for a character
// index, or the 8-byte double of a numeric or date index.
template <>
bool NdxFormat::SeekKey(const IndexBlock& block, const void* key, std::string*,
                        const uint8_t** search, size_t* length)
{
    *search = static_cast<const uint8_t*>(key);
    *length =
        block.numericKey ? sizeof(double) : strnlen(static_cast<const char*>(key), block.keyLength);
    return true;
}

// Character keys order as unsigned bytes, numbers and dates as doubles.
template <>
int NdxFormat::Compare(const IndexBlock& block, const uint8_t* a, const uint8_t* b, size_t length)
{
    return CompareKeys(KindOf(block.keyType), a, b, length);
}

}  // namespace tk::index

template class tk::index::TreeEngine<tk::index::TreeFormat<tk::ndx::Tree>>;
