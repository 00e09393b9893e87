// Opening and closing .NDX indexes, and their key length.
#include "expr/expr.h"
#include "index/index_path.h"
#include "ndx/ndx_engine.h"
#include "ndx/ndx_key_type.h"
#include "ndx/ndx_layout.h"
#include "tabkit.h"

namespace tk::ndx {

Status NdxEngine::OpenInto(DbfTable* table, os::File file, const std::string& path,
                           IndexBlock& block)
{
    uint8_t page[kPageSize];
    Header header;
    if (os::ReadAt(file.get(), page, sizeof page, 0) != int64_t(sizeof page) ||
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

    block.kind = TK_INDEX_NDX;
    block.keyType = char(type);
    block.numericKey = (type == 'C') ? 0 : 1;
    block.keyLength = header.keyLength;
    block.keyExpr = std::move(key);
    block.path = path;
    block.expression = header.expression;
    block.file = std::move(file);
    cursor_.Reset();
    tree_.emplace(block.handle(), type == 'C' ? KeyKind::Character : KeyKind::Numeric);
    // No other handle can open the file of an exclusive table.
    if (table->openMode == TK_OPEN_EXCLUSIVE) tree_->UseCache();
    return Status::Ok();
}

Status NdxEngine::Open(DbfTable* table, const char* name, IndexBlock& block)
{
    std::string path = index::WithIndexExtension(name);
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_OPEN);
    path = index::FindExisting(path);
    os::File file(os::OpenIndexFile(path.c_str(), table->openMode, false));
    if (!file.isOpen()) return Status::NotFound(TK_ERR_INDEX_OPEN);
    return OpenInto(table, std::move(file), path, block);
}

void NdxEngine::Close()
{
    cursor_.Reset();
}

uint16_t NdxEngine::KeyLength(const IndexBlock& block) const
{
    return block.keyLength;
}

}  // namespace tk::ndx
