// The shared library exports exactly the functions that tabkit.h declares with
// TABKIT_API: nothing missing, nothing extra.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const char* path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The header without comments and preprocessor lines, so that only declarations
// are left (the macro's own definition among the dropped lines).
std::string Declarations(std::string text)
{
    text = std::regex_replace(text, std::regex(R"(/\*[\s\S]*?\*/)"), " ");
    text = std::regex_replace(text, std::regex(R"(//[^\n]*)"), " ");
    text = std::regex_replace(text, std::regex(R"(\\\n)"), " ");
    text = std::regex_replace(text, std::regex(R"((^|\n)[ \t]*#[^\n]*)"), "\n");
    return text;
}

// The name of each function declared with TABKIT_API: the identifier before the
// first parenthesis of the declaration.
std::set<std::string> DeclaredFunctions()
{
    const std::string text = Declarations(ReadFile(TABKIT_HEADER));
    std::set<std::string> names;
    const std::regex declaration(R"(\bTABKIT_API\b([^;{(]*?)\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it)
        names.insert((*it)[2]);
    return names;
}

// The defined dynamic symbols of the library, as nm lists them.
std::set<std::string> ExportedSymbols()
{
    std::set<std::string> names;
    const std::string command = std::string("nm -D --defined-only '") + TABKIT_SO + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        names.insert(name.substr(0, name.find('@')));  // without a symbol version
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

std::string Listed(const std::set<std::string>& names)
{
    std::string text;
    for (const auto& n : names) text += "  " + n + "\n";
    return text;
}

TEST(Exports, AreExactlyTheHeadersFunctions)
{
    const std::set<std::string> declared = DeclaredFunctions();
    const std::set<std::string> exported = ExportedSymbols();
    ASSERT_GT(declared.size(), 20u) << "the header parse found too little";
    ASSERT_TRUE(declared.count("CvtDoubleToAscii") && declared.count("tabKITVersionAndRev"));
    std::set<std::string> missing, extra;
    for (const auto& n : declared)
        if (!exported.count(n)) missing.insert(n);
    for (const auto& n : exported)
        if (!declared.count(n)) extra.insert(n);
    EXPECT_TRUE(missing.empty()) << "declared but not exported:\n" << Listed(missing);
    EXPECT_TRUE(extra.empty()) << "exported but not declared:\n" << Listed(extra);
}

}  // namespace
