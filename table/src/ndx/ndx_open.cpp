// Opening, creating and closing .NDX indexes, and their key length.
#include <unistd.h>

#include <cstring>

#include "expr/expr.h"
#include "index/index_ops.h"
#include "index/index_path.h"
#include "ndx/ndx_slot.h"
#include "ndx/ndx_layout.h"
#include "tabkit.h"

namespace tk::index {

namespace {

// Learns the type and length of the key an expression gives, without a value.
uint8_t KeyTypeOf(CompiledExpr* expr, int16_t* length)
{
    int16_t decimals = 0;
    *length = 0;
    return ExprEvaluate(expr, length, nullptr, &decimals);
}

}  // namespace

int16_t NdxOpenInto(DbfTable* table, const std::string& path, IndexBlock* block)
{
    os::FileHandle fd = os::OpenIndexFile(path.c_str(), table->openMode, false);
    if (fd == os::kNoFile) return TK_ERR_INDEX_OPEN;
    uint8_t page[ndx::kPageSize];
    ndx::Header header;
    if (os::ReadAt(fd, page, sizeof page, 0) != int64_t(sizeof page) ||
        ndx::DecodeHeader(std::span<const uint8_t, ndx::kPageSize>(page, sizeof page), &header) !=
            ndx::Status::Ok) {
        os::CloseFile(fd);
        return TK_ERR_INDEX_OPEN;
    }
    CompiledExpr* expr = nullptr;
    if (ExprCompile(table, header.expression.c_str(), &expr) < 0) {
        os::CloseFile(fd);
        return TK_ERR_EXPRESSION;
    }
    // The key's type comes from the expression: other programs leave the header's
    // type letter 0.  The file must still hold keys of that kind.
    int16_t length = 0;
    const uint8_t type = KeyTypeOf(expr, &length);
    int16_t status = 0;
    if (type != 'C' && type != 'N' && type != 'D') {
        status = TK_ERR_INDEX_KIND;
    } else {
        const bool numeric = (type != 'C');
        if (numeric != (header.numericFlag == 1)) status = TK_ERR_INDEX_OPEN;
    }
    if (status != 0) {
        ExprFree(expr);
        os::CloseFile(fd);
        return status;
    }
    block->kind = TK_INDEX_NDX;
    block->keyType = char(type);
    block->numericKey = (type == 'C') ? 0 : 1;
    block->keyLength = header.keyLength;
    block->handle = fd;
    block->keyExpr = expr;
    block->path = path;
    block->expression = header.expression;
    block->cursor.Reset();
    const ndx::KeyKind kind = (type == 'C') ? ndx::KeyKind::Character : ndx::KeyKind::Numeric;
    block->tree = std::make_unique<ndx::Tree>(fd, kind);
    return 0;
}

int16_t NdxOpen(DbfTable* table, const char* name)
{
    std::string path = WithIndexExtension(name);
    if (path.empty()) return TK_ERR_INDEX_OPEN;
    path = FindExisting(path);
    const int16_t slot = ChooseSlot(table, TK_ERR_NO_MEMORY);
    if (slot < 0) return slot;
    IndexBlock block;
    int16_t status = NdxOpenInto(table, path, &block);
    if (status != 0) return status;
    if (!InstallBlock(table, slot, std::move(block))) {
        CloseBlock(&block);
        return TK_ERR_NO_MEMORY;
    }
    NdxTop(table);  // the new current index stands on its first key
    return slot;
}

// Everything that can be checked is checked before a file is touched, so a refused
// create leaves no empty index behind and never truncates an existing one.
int16_t NdxCreate(DbfTable* table, const char* name, const char* expression)
{
    if (expression == nullptr || std::strlen(expression) >= ndx::kHdrExpressionSize)
        return TK_ERR_EXPRESSION;
    std::string path = WithIndexExtension(name);
    if (path.empty()) return TK_ERR_INDEX_WRITE;
    CompiledExpr* expr = nullptr;
    if (ExprCompile(table, expression, &expr) < 0) return TK_ERR_EXPRESSION;
    int16_t length = 0;
    const uint8_t type = KeyTypeOf(expr, &length);
    uint16_t keyLength = 0;
    if (type == 'C' && length >= 1 && length <= ndx::kMaxKeyLength) keyLength = uint16_t(length);
    if (type == 'N' || type == 'D') keyLength = ndx::kNumericKeyLength;
    const int16_t slot = ChooseSlot(table, TK_ERR_INDEX_OPEN);
    if (keyLength == 0 || slot < 0) {
        ExprFree(expr);
        return keyLength == 0 ? TK_ERR_INDEX_KIND : slot;
    }

    os::FileHandle fd = os::OpenIndexFile(path.c_str(), TK_OPEN_SHARED, true);
    if (fd == os::kNoFile) {
        ExprFree(expr);
        return TK_ERR_INDEX_WRITE;
    }
    const bool tookLock = table->heldLock != 0;
    int16_t status = DbfLock(table, 0) == 0 ? 0 : TK_ERR_ACCESS;
    if (status == 0) {
        HeaderReload(table);
        status = NdxBuild(table, fd, path, char(type), keyLength, expression, expr);
        if (tookLock) DbfUnlock(table, 0);
    }
    ExprFree(expr);
    os::CloseFile(fd);
    IndexBlock block;
    if (status == 0) status = NdxOpenInto(table, path, &block);
    if (status == 0 && !InstallBlock(table, slot, std::move(block))) {
        CloseBlock(&block);
        status = TK_ERR_NO_MEMORY;
    }
    if (status != 0) {
        ::unlink(path.c_str());
        return status;
    }
    NdxTop(table);  // the new current index stands on its first key
    return slot;
}

int16_t NdxClose(DbfTable* table, int16_t slot)
{
    if (table->slotCount <= 0 || slot < 0 || slot >= table->slotCount) return TK_ERR_FAILED;
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr || !block->open()) return TK_ERR_NO_SLOT;
    CloseBlock(block);
    if (table->currentSlot == slot) ChooseCurrentAfterClose(table);
    return 0;
}

int16_t NdxKeyLen(DbfTable* table, int16_t slot)
{
    IndexBlock* block = BlockOf(table, slot);
    return (block && block->open()) ? int16_t(block->keyLength) : 0;
}

void ChooseCurrentAfterClose(DbfTable* table)
{
    table->currentSlot = -1;
    for (int16_t s = 0; s < table->slotCount; ++s) {
        IndexBlock* block = BlockOf(table, s);
        if (block && block->open()) {
            table->currentSlot = s;
            // The new current index never moves from a position it had long ago.
            SyncCursor(table, block);
            return;
        }
    }
}

}  // namespace tk::index
