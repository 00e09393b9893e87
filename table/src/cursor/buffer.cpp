// Whole-record copies out of and into the record buffer.
#include <cstring>

#include "dbf/table.h"

extern "C" {

TABKIT_API int16_t DbfReadRec(DbfTable* table, int32_t record, void* buffer)
{
    if (buffer == nullptr || tk::RecordGo(table, record) != record) return -1;
    std::memcpy(buffer, table->record.data(), size_t(uint16_t(table->recordLength)));
    return 0;
}

TABKIT_API void DbfClearRecBuf(DbfTable* table)
{
    std::memset(table->record.data(), ' ', size_t(uint16_t(table->recordLength)));
}

}  // extern "C"
