// Stand-in until memo files exist: no table with memo fields opens, so nothing reaches
// these.  The memo files work replaces this file.
#include "memo/memo_text.h"

namespace tk::memo {

Status ReadWholeText(DbfTable*, int, const uint8_t*, std::string& text)
{
    text.clear();
    return Status::Invalid();
}
Status StoreWholeText(DbfTable*, int, std::string_view, uint8_t*)
{
    return Status::Invalid();
}
Status ResetForZap(DbfTable* table)
{
    return table->memoFile.isOpen() ? Status::Invalid() : Status::Ok();
}

}  // namespace tk::memo
