// Stand-in for memo support until it exists: tables with memo fields are refused on
// open with -5 (unsupported memo kind), and no memo file is created.  The memo files
// work replaces this file.
#include "memo/memo_hooks.h"

namespace tk::memo_hooks {

Status OpenFile(DbfTable*, const char*, int16_t)
{
    return Status::Invalid(TK_ERR_NO_FIELD);
}
Status CreateFile(const char*, const char*, int16_t, int16_t)
{
    return Status::Invalid();
}
void ReleaseAll(DbfTable* table)
{
    table->memoHeader = nullptr;
    table->memoBuffers = nullptr;
}
void FillBuffers(DbfTable*, int32_t) {}

}  // namespace tk::memo_hooks
