// libkobelui.so exports the classes its headers mark KOBEL_UI_API, those and no others:
// the export map names the same classes, and nothing internal or of Qt's leaks out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "class_exports.h"

namespace {

using kobel::ui::test::belongsToClasses;
using kobel::ui::test::exportedSymbols;
using kobel::ui::test::hasSymbolStartingWith;

// A file that cannot be opened yields an empty string, so it shows up later as missing names and
// not as an error here.
std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Collects the first capture group of every match; the set folds repeated names into one.
std::set<std::string> matches(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

std::set<std::string> markedClasses()
{
    std::set<std::string> classes;
    for (const auto& entry : std::filesystem::directory_iterator(KOBELUI_HEADERS)) {
        std::set<std::string> marked =
            matches(contentsOf(entry.path()), std::regex(R"(\bclass KOBEL_UI_API (\w+))"));
        classes.insert(marked.begin(), marked.end());
    }
    return classes;
}

std::set<std::string> mappedClasses()
{
    // An entry of the form "IWindow::*;" yields IWindow; lines of another form are passed over.
    return matches(contentsOf(KOBELUI_MAP), std::regex(R"(\b(\w+)::\*;)"));
}

TEST(Exports, TheMapNamesTheMarkedClasses)
{
    std::set<std::string> marked = markedClasses();
    // Without these known names, two empty sets would compare equal and the test would pass with
    // nothing read.
    EXPECT_TRUE(marked.count("IWindow") && marked.count("IFrameWindow") &&
                marked.count("ICommandHandler"));
    EXPECT_EQ(mappedClasses(), marked);
}

TEST(Exports, OnlyTheMarkedClasses)
{
    std::vector<std::string> symbols = exportedSymbols(KOBELUI_SO);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(symbols.empty());
    std::set<std::string> marked = markedClasses();
    for (const std::string& symbol : symbols)
        EXPECT_TRUE(belongsToClasses(symbol, marked)) << symbol;
    // Matches by prefix, so "IWindowGeometry::" below covers all the members of that class at
    // once.
    auto has = [&](const std::string& wanted) { return hasSymbolStartingWith(symbols, wanted); };
    // What the program, the dialogs and the utility library call.
    EXPECT_TRUE(has("IWindow::desktopWindow()"));
    EXPECT_TRUE(has("IWindow::windowWithHandle(IWindowHandle const&)"));
    EXPECT_TRUE(has("IFrameWindow::showModally()"));
    EXPECT_TRUE(has("IModalSeam::setDriver(IModalDriver*)"));
    EXPECT_TRUE(has("vtable for ICommandHandler"));
    EXPECT_TRUE(has("typeinfo for IInvalidParameter"));
    // The layer's internals stay inside.
    EXPECT_FALSE(has("IWindowGeometry::"));
    EXPECT_FALSE(has("kobel::ui::"));
    EXPECT_FALSE(has("FrameWidget"));
}

}  // namespace
