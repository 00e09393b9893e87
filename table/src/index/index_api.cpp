// The exported index functions: slot checks, then the engine of the slot.  Each
// exported function is a one-line wrapper behind the C-boundary guard.
#include "index/index_api.h"

#include <cstring>

#include "base/c_guard.h"
#include "index/index_block.h"
#include "index/index_hooks.h"
#include "index/index_write_lock.h"
#include "tabkit.h"

namespace tk::index {
namespace {

// The open block of slot s for the functions that need no engine: -113 when the
// table never had an index, -115 for a slot that is out of range or closed.
IndexBlock* OpenSlot(DbfTable* table, int16_t slot, int16_t* status)
{
    // `table` is read unchecked, so callers test it for null first. The slot count comes first
    // because a table with no slots in use reports -113 whatever slot is asked for.
    if (table->slotCount <= 0) {
        *status = TK_ERR_NO_INDEX;
        return nullptr;
    }
    IndexBlock* block = BlockOf(table, slot);
    // CloseBlock keeps the block but releases its engine and key, so a non-null pointer is not
    // enough: callers go on to use `keyExpr` or `expression`, which are there only while the block
    // is open.
    if (block == nullptr || !block->open()) {
        *status = TK_ERR_NO_SLOT;
        return nullptr;
    }
    return block;
}

// The open block of slot s for close and reindex: -1 when the slot lies outside the
// slots in use, -115 when it is closed.
IndexBlock* UsedSlot(DbfTable* table, int16_t slot, int16_t* status)
{
    // With three slots in use, slot 3 gives -1 here but -115 from OpenSlot, since the range is
    // tested before BlockOf can fold it into a null block.
    if (table->slotCount <= 0 || slot < 0 || slot >= table->slotCount) {
        *status = TK_ERR_FAILED;
        return nullptr;
    }
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr || !block->open()) {
        *status = TK_ERR_NO_SLOT;
        return nullptr;
    }
    return block;
}

// By name, "cust.ntx" gives kind 1 and "cust.ndx" or a bare "cust" gives 0. An explicit kind
// ignores the name. The result is null for a kind that has no engine, so callers test it before
// use.
std::unique_ptr<IndexEngine> EngineFor(int16_t kind, const char* name)
{
    return MakeEngine(kind == TK_INDEX_BY_NAME ? KindFromName(name) : kind);
}

// Puts a newly filled block into its slot, where it stands on its first key.
int16_t Install(DbfTable* table, int16_t slot, IndexBlock&& block)
{
    // Top must run before the move, which hands the block's engine to the table. It loads the
    // first record into the record buffer, so opening an index also moves the table. Its result is
    // dropped: the slot is returned even when there is no record to stand on.
    block.engine->Top(table, block);
    InstallBlock(table, slot, std::move(block));
    return slot;
}

}  // namespace

int16_t Open(DbfTable* table, const char* name, int16_t kind)
{
    if (table == nullptr || name == nullptr) return TK_ERR_FAILED;
    IndexBlock block;
    // The block stays local until the engine has opened the file. On an early return its
    // destructor frees the engine and whatever was opened, and the table's slots are as they were.
    block.engine = EngineFor(kind, name);
    if (block.engine == nullptr) return TK_ERR_INDEX_KIND;
    const int16_t slot = ChooseSlot(table, TK_ERR_NO_MEMORY);
    if (slot < 0) return slot;
    const Status status = block.engine->Open(table, name, block);
    return status.ok() ? Install(table, slot, std::move(block)) : status.code();
}

int16_t Create(DbfTable* table, const char* name, const char* expression, int16_t kind)
{
    if (table == nullptr || name == nullptr) return TK_ERR_FAILED;
    IndexBlock block;
    block.engine = EngineFor(kind, name);
    if (block.engine == nullptr) return TK_ERR_INDEX_KIND;
    // Unlike Open, a negative slot is not returned here. It goes on to the engine, which reports
    // it after checking the key, so a bad expression is named ahead of a full table.
    const int16_t slot = ChooseSlot(table, TK_ERR_INDEX_OPEN);
    const Status status = block.engine->Create(table, name, expression, slot, block);
    return status.ok() ? Install(table, slot, std::move(block)) : status.code();
}

namespace {

int16_t Close(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = UsedSlot(table, slot, &status);
    if (block == nullptr) return status;
    // The slot is closed before a new current one is chosen, because the choice takes the lowest
    // open slot and could otherwise pick this one again. `slotCount` is not lowered, so the other
    // indexes keep their numbers.
    CloseBlock(block);
    if (table->currentSlot == slot) ChooseCurrentAfterClose(table);
    return 0;
}

}  // namespace

void CloseAll(DbfTable* table)
{
    if (table == nullptr) return;
    // Frees the blocks themselves, where Close keeps its block for reuse. With the count back at
    // 0, later slot queries answer -113 instead of -115.
    for (auto& block : table->indexes) block.reset();
    table->slotCount = 0;
    table->currentSlot = -1;
}

namespace {

int16_t SetCurrent(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    // The checks are the record cursor's select; a new current index is then put on
    // the table's record.
    const int16_t status = index_hooks::Select(table, slot).code();
    // Natural order (slot < 0) has no index cursor to place, so the record is left alone. The
    // result of RecordGo is dropped: the caller learns only whether the selection succeeded.
    if (status == 0 && slot >= 0) (void)RecordGo(table, table->recno);
    return status;
}

int16_t GetCurrent(const DbfTable* table)
{
    if (table == nullptr) return TK_ERR_FAILED;
    // A result of -1 also means natural order on a table that has indexes.
    return table->slotCount <= 0 ? TK_ERR_NO_INDEX : table->currentSlot;
}

int16_t Type(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = OpenSlot(table, slot, &status);
    // Kinds are 0 or 1 and failures negative, so the sign tells them apart.
    return block ? int16_t(block->kind) : status;
}

int16_t KeyLen(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return TK_ERR_FAILED;
    IndexBlock* block = BlockOf(table, slot);
    if (block == nullptr) return TK_ERR_NO_SLOT;
    // A closed block has no engine to ask, so it answers 0. Only a slot without a block is an
    // error.
    return block->open() ? int16_t(block->engine->KeyLength(*block)) : 0;
}

int16_t KeyExpression(DbfTable* table, int16_t slot, char* buffer, int16_t size)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = OpenSlot(table, slot, &status);
    if (block == nullptr) return status;
    const size_t length = block->expression.size();
    if (buffer != nullptr && size > 0) {
        // The terminator needs room too: a 10-character expression is copied when size is 11,
        // while size 10 yields an empty string. The result is 10 both times, so a caller can ask
        // with a null buffer and then allocate 11.
        if (length < size_t(size))
            std::memcpy(buffer, block->expression.c_str(), length + 1);
        else
            buffer[0] = '\0';
    }
    return int16_t(length);
}

int16_t Key(DbfTable* table, int16_t slot, void* buffer, int16_t size)
{
    if (table == nullptr) return TK_ERR_FAILED;
    int16_t status = 0;
    IndexBlock* block = OpenSlot(table, slot, &status);
    if (block == nullptr) return status;
    // Goes in as the room in the buffer and comes back as the function's result. A null buffer or
    // a size of 0 or less becomes length 0 with a null target.
    int16_t length = (buffer != nullptr && size > 0) ? size : 0;
    int16_t decimals = 0;
    ExprEvaluate(block->keyExpr.get(), &length, length > 0 ? buffer : nullptr, &decimals);
    return length;
}

// Movement on the current index: -115 when no index is current.
enum class Motion { Top, Bottom, Skip };

// `count` matters to Skip only. The engine runs inside the read lock on the index file, so the
// pages it walks are read under one hold.
int16_t Move(DbfTable* table, Motion motion, int32_t count = 0)
{
    if (table == nullptr) return TK_ERR_FAILED;
    IndexBlock* block = CurrentBlock(table);
    if (block == nullptr) return TK_ERR_NO_SLOT;
    IndexEngine& engine = *block->engine;
    return UnderReadLock(table, block->handle(), int16_t(TK_ERR_FAILED), [&] {
        switch (motion) {
            case Motion::Top:
                return engine.Top(table, *block);
            case Motion::Bottom:
                return engine.Bottom(table, *block);
            default:
                return engine.Skip(table, *block, count);
        }
    });
}

}  // namespace

Status Reindex(DbfTable* table, int16_t slot)
{
    if (table == nullptr) return Status::Invalid();
    int16_t status = 0;
    IndexBlock* block = UsedSlot(table, slot, &status);
    // UsedSlot's two refusals, -1 and -115, are wrapped as a Status so that they reach the caller
    // like an engine failure.
    return block ? block->engine->Reindex(table, *block) : Status::Fail(status);
}

int16_t Top(DbfTable* table)
{
    return Move(table, Motion::Top);
}
int16_t Bottom(DbfTable* table)
{
    return Move(table, Motion::Bottom);
}
SkipStatus Skip(DbfTable* table, int32_t count)
{
    return Move(table, Motion::Skip, count);
}

}  // namespace tk::index

namespace ix = tk::index;

extern "C" {

TABKIT_API int16_t IndexOpen(DbfTable* table, const char* name, IndexKind kind)
{
    return tk::GuardStatus([&] { return ix::Open(table, name, kind); });
}

TABKIT_API int16_t IndexCreate(DbfTable* table, const char* name, const char* expression,
                               IndexKind kind)
{
    return tk::GuardStatus([&] { return ix::Create(table, name, expression, kind); });
}

TABKIT_API int16_t IndexClose(DbfTable* table, int16_t slot)
{
    return tk::GuardStatus([&] { return ix::Close(table, slot); });
}

TABKIT_API int16_t IndexCloseAll(DbfTable* table)
{
    // CloseAll returns nothing, so the comma supplies the status: 0 even for a null table.
    // Spelling it int16_t{0} keeps the lambda's return type from becoming int.
    return tk::GuardStatus([&] { return ix::CloseAll(table), int16_t{0}; });
}

TABKIT_API int16_t IndexSetCurrent(DbfTable* table, int16_t slot)
{
    return tk::GuardStatus([&] { return ix::SetCurrent(table, slot); });
}

TABKIT_API int16_t IndexGetCurrent(DbfTable* table)
{
    return tk::GuardStatus([&] { return ix::GetCurrent(table); });
}

TABKIT_API int16_t IndexType(DbfTable* table, int16_t slot)
{
    return tk::GuardStatus([&] { return ix::Type(table, slot); });
}

TABKIT_API int16_t IndexKeyLen(DbfTable* table, int16_t slot)
{
    return tk::GuardStatus([&] { return ix::KeyLen(table, slot); });
}

TABKIT_API int16_t IndexKeyExpression(DbfTable* table, int16_t slot, char* buffer, int16_t size)
{
    return tk::GuardStatus([&] { return ix::KeyExpression(table, slot, buffer, size); });
}

TABKIT_API int16_t IndexKey(DbfTable* table, int16_t slot, void* buffer, int16_t size)
{
    return tk::GuardStatus([&] { return ix::Key(table, slot, buffer, size); });
}

TABKIT_API int16_t IndexReindex(DbfTable* table, int16_t slot)
{
    // The body yields a Status here, not a number as in the neighbouring wrappers; the guard turns
    // it into the int16_t code.
    return tk::GuardStatus([&] { return ix::Reindex(table, slot); });
}

TABKIT_API int16_t IndexTop(DbfTable* table)
{
    return tk::GuardStatus([&] { return ix::Top(table); });
}

TABKIT_API int16_t IndexBottom(DbfTable* table)
{
    return tk::GuardStatus([&] { return ix::Bottom(table); });
}

TABKIT_API SkipStatus IndexSkip(DbfTable* table, int32_t count)
{
    // Failures such as -115 come back through the same SkipStatus as the outcome of the move.
    return tk::GuardStatus([&] { return ix::Skip(table, count); });
}

}  // extern "C"
