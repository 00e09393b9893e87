/*
 * Bounds a line's length and copies the maker's constants into strings.
 */
#include "info_texts.h"

#include "maker_contact.h"

namespace rnqdlg {

std::string cutToLine(std::string text)
{
    // Counts bytes: 300 become 254, while 254 stay.
    if (text.size() > kLineCapacity) text.resize(kLineCapacity);
    return text;
}

MakerLines makerLines()
{
    // Filled by position, so keep the order of MakerLines' fields.
    return {rnqent::kMakerName, rnqent::kMakerStreet, rnqent::kMakerTown, rnqent::kMakerWeb,
            rnqent::kMakerSupportMail};
}

}  // namespace rnqdlg
