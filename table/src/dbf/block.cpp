// The control block's buffers.
#include "dbf/block.h"

#include <utility>

namespace tk {

void TakeFields(DbfTable* table, std::vector<FldDef> fields)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    std::vector<uint16_t> offsets(fields.size());
    // Byte 0 holds the deletion flag, so widths 10, 5 and 8 give offsets 1, 11 and 16.
    size_t offset = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        offsets[i] = uint16_t(offset);
        offset += size_t(fields[i].width);
    }
    table->record.assign(length, 0);
    table->incoming.assign(length, 0);
    table->fieldOffsets = std::move(offsets);
    table->fields = std::move(fields);
    // Counted from the table's own vector, because the parameter has been moved from by now.
    table->fieldCount = int16_t(table->fields.size());
}

}  // namespace tk
