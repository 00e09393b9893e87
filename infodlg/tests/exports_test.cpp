// librnqdlg.so exports the two window classes and their handlers, and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_exports.h"

namespace {

using kobel::ui::test::belongsToClasses;
using kobel::ui::test::exportedSymbols;
using kobel::ui::test::hasSymbolStartingWith;

// Checks both directions: an exported symbol must belong to one of the four classes, and the
// members that programs call must be present.
TEST(Exports, OnlyTheFourClasses)
{
    std::vector<std::string> symbols = exportedSymbols(RNQDLG_SO);
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(symbols.empty());
    for (const std::string& symbol : symbols)
        EXPECT_TRUE(belongsToClasses(
            symbol, {"DlgProdInfo", "DlgTechSupport", "ProdHandler", "TechHandler"}))
            << symbol;
    // Matches by prefix, so a wanted name may stop partway through the parameter list.
    auto has = [&](const std::string& wanted) { return hasSymbolStartingWith(symbols, wanted); };
    EXPECT_TRUE(has("DlgProdInfo::DlgProdInfo(IWindow*, IString, double"));
    EXPECT_TRUE(has("DlgTechSupport::DlgTechSupport(IWindow*)"));
    EXPECT_TRUE(has("ProdHandler::command(ICommandEvent&)"));
    EXPECT_TRUE(has("TechHandler::command(ICommandEvent&)"));
    EXPECT_TRUE(has("vtable for DlgProdInfo"));
    // The handlers' constructors stay inside the library.
    EXPECT_FALSE(has("ProdHandler::ProdHandler()"));
    // RNQDLG_INTERNAL hides these two, although their classes are exported with default
    // visibility.
    EXPECT_FALSE(has("TechHandler::TechHandler()"));
}

}  // namespace
