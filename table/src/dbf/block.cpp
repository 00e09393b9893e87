// The control block's memory.
#include "dbf/block.h"

#include <new>

#include "memo/memo_hooks.h"

namespace tk {

DbfTable* NewTable()
{
    void* block = LibAlloc(sizeof(DbfTable));
    return block ? new (block) DbfTable{} : nullptr;
}

int AllocTableBuffers(DbfTable* table, int16_t fieldCount)
{
    table->fieldCount = fieldCount;
    table->fields = static_cast<FldDef*>(LibAlloc(sizeof(FldDef) * size_t(fieldCount)));
    table->record = static_cast<uint8_t*>(LibAlloc(size_t(uint16_t(table->recordLength))));
    table->fieldData = static_cast<uint8_t**>(LibAlloc(sizeof(uint8_t*) * size_t(fieldCount)));
    table->incoming = static_cast<uint8_t*>(LibAlloc(size_t(uint16_t(table->recordLength))));
    return table->fields && table->record && table->fieldData && table->incoming ? 0 : -1;
}

void SetFieldPointers(DbfTable* table)
{
    size_t offset = 1;
    for (int i = 0; i < table->fieldCount; ++i) {
        table->fieldData[i] = table->record + offset;
        offset += size_t(table->fields[i].width);
    }
}

void ReleaseMemo(DbfTable* table)
{
    memo_hooks::ReleaseAll(table);
    if (table->memoFile != os::kNoFile) {
        os::CloseFile(table->memoFile);
        table->memoFile = os::kNoFile;
    }
}

void FreeTable(DbfTable* table)
{
    if (table == nullptr) return;
    LibFree(table->incoming);
    LibFree(table->fieldData);
    LibFree(table->record);
    LibFree(table->fields);
    table->~DbfTable();
    LibFree(table);
}

}  // namespace tk
