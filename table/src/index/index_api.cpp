// The exported index functions: slot checks, then the engine of the slot's kind.
#include <cstring>

#include "expr/expr.h"
#include "index/index_block.h"
#include "index/index_ops.h"
#include "index/index_hooks.h"
#include "tabkit.h"

namespace tk::index {
namespace {

// The operations for the current slot, or nullptr with the status in *status.
const IndexOps* CurrentOps(DbfTable* table, int16_t* status)
{
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) {
        *status = TK_ERR_NO_SLOT;
        return nullptr;
    }
    const IndexOps* ops = OpsFor(block->kind);
    if (ops == nullptr) *status = TK_ERR_INDEX_KIND;
    return ops;
}

// The open block of slot s for the functions that need no engine: -113 when the
// table never had an index, -115 for a slot that is out of range or closed.
IndexBlock* OpenSlot(DbfTable* table, int16_t slot, int16_t* status)
{
    if (table->slotCount <= 0) {
        *status = TK_ERR_NO_INDEX;
        return nullptr;
    }
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr || !block->open()) {
        *status = TK_ERR_NO_SLOT;
        return nullptr;
    }
    return block;
}

// The operations for the block of slot s (close, reindex): -1 when the slot lies
// outside the slots in use, -115 when it has no block, -116 for an unknown kind.
const IndexOps* SlotOps(DbfTable* table, int16_t slot, int16_t* status)
{
    if (BlockOf(table, slot) == nullptr) {
        const bool outside = table->slotCount <= 0 || slot < 0 || slot >= table->slotCount;
        *status = outside ? TK_ERR_FAILED : TK_ERR_NO_SLOT;
        return nullptr;
    }
    const IndexOps* ops = OpsFor(BlockOf(table, slot)->kind);
    if (ops == nullptr) *status = TK_ERR_INDEX_KIND;
    return ops;
}

int16_t KindOf(int16_t kind, const char* name)
{
    if (kind == TK_INDEX_BY_NAME) return int16_t(KindFromName(name));
    return kind;
}

}  // namespace
}  // namespace tk::index

using namespace tk::index;

extern "C" {

TABKIT_API int16_t IndexOpen(DbfTable* table, const char* name, IndexKind kind)
{
    if (table == nullptr || name == nullptr) return TK_ERR_FAILED;
    const IndexOps* ops = OpsFor(KindOf(kind, name));
    if (ops == nullptr) return TK_ERR_INDEX_KIND;
    return ops->open(table, name);
}

TABKIT_API int16_t IndexCreate(DbfTable* table, const char* name, const char* expression, IndexKind kind)
{
    if (table == nullptr || name == nullptr) return TK_ERR_FAILED;
    const IndexOps* ops = OpsFor(KindOf(kind, name));
    if (ops == nullptr) return TK_ERR_INDEX_KIND;
    return ops->create(table, name, expression);
}

TABKIT_API int16_t IndexClose(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    const IndexOps* ops = SlotOps(table, slot, &status);
    return ops ? ops->close(table, slot) : status;
}

TABKIT_API int16_t IndexCloseAll(DbfTable* table)
{
    if (table == nullptr) return 0;
    for (int s = 0; s < tk::kMaxIndexSlots; ++s) {
        IndexBlock* block = table->indexes[s];
        if (block == nullptr) continue;
        CloseBlock(block);
        delete block;
        table->indexes[s] = nullptr;
    }
    table->slotCount = 0;
    table->currentSlot = -1;
    return 0;
}

TABKIT_API int16_t IndexSetCurrent(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    // The checks are the record cursor's select; a new current index is then put on
    // the table's record.
    const int16_t status = tk::index_hooks::Select(table, slot);
    if (status == 0 && slot >= 0) DbfGo(table, table->recno);
    return status;
}

TABKIT_API int16_t IndexGetCurrent(DbfTable* table)
{
    if (table == nullptr) return TK_ERR_FAILED;
    return table->slotCount <= 0 ? TK_ERR_NO_INDEX : table->currentSlot;
}

TABKIT_API int16_t IndexType(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = OpenSlot(table, slot, &status);
    return block ? int16_t(block->kind) : status;
}

TABKIT_API int16_t IndexKeyLen(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr) return TK_ERR_NO_SLOT;
    const IndexOps* ops = OpsFor(block->kind);
    return ops ? ops->keyLength(table, slot) : TK_ERR_INDEX_KIND;
}

TABKIT_API int16_t IndexKeyExpression(DbfTable* table, int16_t slot, char* buffer, int16_t size)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = OpenSlot(table, slot, &status);
    if (block == nullptr) return status;
    const size_t length = block->expression.size();
    if (buffer != nullptr && size > 0) {
        if (length < size_t(size))
            std::memcpy(buffer, block->expression.c_str(), length + 1);
        else
            buffer[0] = '\0';
    }
    return int16_t(length);
}

TABKIT_API int16_t IndexKey(DbfTable* table, int16_t slot, void* buffer, int16_t size)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = OpenSlot(table, slot, &status);
    if (block == nullptr) return status;
    int16_t length = (buffer != nullptr && size > 0) ? size : 0;
    int16_t decimals = 0;
    tk::ExprEvaluate(block->keyExpr, &length, length > 0 ? buffer : nullptr, &decimals);
    return length;
}

TABKIT_API int16_t IndexReindex(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    const IndexOps* ops = SlotOps(table, slot, &status);
    return ops ? ops->reindex(table, slot) : status;
}

TABKIT_API int16_t IndexTop(DbfTable* table)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    const IndexOps* ops = CurrentOps(table, &status);
    return ops ? ops->top(table) : status;
}

TABKIT_API int16_t IndexBottom(DbfTable* table)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    const IndexOps* ops = CurrentOps(table, &status);
    return ops ? ops->bottom(table) : status;
}

TABKIT_API SkipStatus IndexSkip(DbfTable* table, int32_t count)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    const IndexOps* ops = CurrentOps(table, &status);
    return ops ? ops->skip(table, count) : status;
}

}  // extern "C"
