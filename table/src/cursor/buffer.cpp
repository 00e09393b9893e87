// Whole-record copies out of and into the record buffer.
#include <cstring>

#include "base/c_guard.h"
#include "dbf/table.h"

namespace tk {
namespace {

// Moves the cursor to record n as a side effect, then copies out recordLength raw bytes, deletion
// flag first and with no NUL added.
Status ReadRecord(DbfTable* table, int32_t n, void* buffer)
{
    if (buffer == nullptr) return Status::Invalid();
    if (RecordGo(table, n) != n) return Status::NotFound();
    std::memcpy(buffer, table->record.data(), size_t(uint16_t(table->recordLength)));
    return Status::Ok();
}

// Blanks the buffer in memory only, flag byte included; recno and noRecord keep their values and
// nothing is written to the file.
int ClearBuffer(DbfTable* table)
{
    std::memset(table->record.data(), ' ', size_t(uint16_t(table->recordLength)));
    return 0;
}

}  // namespace
}  // namespace tk

extern "C" {

TABKIT_API int16_t DbfReadRec(DbfTable* table, int32_t record, void* buffer)
{
    return tk::GuardStatus([&] { return tk::ReadRecord(table, record, buffer); });
}

TABKIT_API void DbfClearRecBuf(DbfTable* table)
{
    tk::Guard(0, [&] { return tk::ClearBuffer(table); });
}

}  // extern "C"
