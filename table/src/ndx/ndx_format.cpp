#include "ndx/ndx_format.h"

#include <cstring>

#include "expr/expr.h"
#include "index/index_path.h"
#include "ndx/ndx_bulk_load.h"
#include "ndx/ndx_key.h"
#include "ndx/ndx_key_type.h"
#include "tabkit.h"

template class tk::index::TreeEngine<tk::ndx::NdxFormat>;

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

std::string NdxFormat::WithExtension(const char* name)
{
    return index::WithIndexExtension(name, ".Ndx");
}

Status NdxFormat::Describe(DbfTable* table, os::FileHandle file, IndexBlock& block)
{
    uint8_t page[kPageSize];
    Header header;
    if (os::ReadAt(file, page, sizeof page, 0) != int64_t(sizeof page) ||
        !DecodeHeader(std::span<const uint8_t, kPageSize>(page, sizeof page), &header).ok())
        return Status::Corrupt(TK_ERR_INDEX_OPEN);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, header.expression.c_str(), &compiled) >= 0;
    index::CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    // The key's type comes from the expression: other programs leave the header's
    // type letter 0.  The file must still hold keys of that kind.
    int16_t length = 0;
    const uint8_t type = KeyTypeOf(key.get(), &length);
    if (type != 'C' && type != 'N' && type != 'D') return Status::Invalid(TK_ERR_INDEX_KIND);
    if ((type != 'C') != (header.numericFlag == 1)) return Status::Corrupt(TK_ERR_INDEX_OPEN);

    block.keyType = char(type);
    block.numericKey = (type == 'C') ? 0 : 1;
    block.keyLength = header.keyLength;
    block.decimals = 0;
    block.keyExpr = std::move(key);
    block.expression = header.expression;
    return Status::Ok();
}

Tree NdxFormat::MakeTree(const IndexBlock& block)
{
    return Tree(block.handle(), KindOf(block.keyType));
}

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
Status NdxFormat::NewWriter(os::FileHandle file, const index::KeyForm& form,
                            const std::string& expression, Tree*,
                            std::unique_ptr<index::BulkTarget>* writer)
{
    *writer = std::make_unique<BulkLoader>(
        file, Header::ForNew(form.keyType, form.keyLength, expression));
    return Status::Ok();
}

bool NdxFormat::SeekKey(const IndexBlock& block, const void* key, std::string*,
                        const uint8_t** search, size_t* length)
{
    *search = static_cast<const uint8_t*>(key);
    *length =
        block.numericKey ? sizeof(double) : strnlen(static_cast<const char*>(key), block.keyLength);
    return true;
}

int NdxFormat::Compare(const IndexBlock& block, const uint8_t* a, const uint8_t* b, size_t length)
{
    return CompareKeys(KindOf(block.keyType), a, b, length);
}

}  // namespace tk::ndx
