/*
 * Copies the maker's lines into strings of their own and cuts formatted lines to the window's
 * capacity.
 */
#include "info_texts.h"

#include "rnqent.h"

namespace rnqdlg {

std::string cutToLine(std::string text)
{
    if (text.size() > kLineCapacity) text.resize(kLineCapacity);
    return text;
}

MakerLines makerLines()
{
    const RNQMAKERLINES& maker = *rnqMakerLines();
    return {maker.name, maker.street, maker.town, maker.web, maker.supportMail};
}

}  // namespace rnqdlg
