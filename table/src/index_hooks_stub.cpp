// Stand-in for the index layer until it exists: no table ever has an open slot, so
// the record cursor never reaches these; each reports failure if it somehow does.
// The index layer replaces this file with the real hooks.
#include "index_hooks.h"

namespace tk::index_hooks {

int16_t KeyLength(DbfTable*, int16_t) { return 0; }
int EvaluateKey(DbfTable*, int16_t, uint8_t*, int16_t) { return -1; }
int16_t Select(DbfTable* table, int16_t slot)
{
    if (slot < 0 && table->slotCount > 0) {
        table->currentSlot = -1;
        return 0;
    }
    return -1;
}
int32_t FindKey(DbfTable*, int16_t, const uint8_t*, int16_t*, int32_t) { return -1; }
int16_t InsertKey(DbfTable*, const uint8_t*, int32_t) { return -1; }
int16_t UpdateKey(DbfTable*, int32_t, const uint8_t*, const uint8_t*) { return -1; }
int16_t Top(DbfTable*) { return -1; }
int16_t Bottom(DbfTable*) { return -1; }
int16_t Skip(DbfTable*, int32_t) { return -1; }
void CloseAll(DbfTable* table)
{
    table->slotCount = 0;
    table->currentSlot = -1;
}

}  // namespace tk::index_hooks
