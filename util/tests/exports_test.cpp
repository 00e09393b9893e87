// librnqent.so exports exactly the functions its header declares.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> declaredFunctions()
{
    std::ifstream header(RNQENT_HEADER);
    std::stringstream text;
    text << header.rdbuf();
    std::string source = text.str();
    std::set<std::string> names;
    // A declaration starts its line with the macro; the macro's own #define does not.
    std::regex declaration(R"((?:^|\n)RNQENT_API\s+[^;(]*?\b(\w+)\s*\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), declaration);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

std::set<std::string> exportedSymbols()
{
    std::set<std::string> names;
    std::string command = std::string("nm -D --defined-only ") + RNQENT_SO;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return names;
    char line[1024];
    // The linker's own markers of an ELF object are not exports of ours.
    const std::set<std::string> linkerSymbols{"_init", "_fini", "__bss_start", "_edata", "_end"};
    while (std::fgets(line, sizeof line, pipe)) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        if (!linkerSymbols.count(name)) names.insert(name);
    }
    ::pclose(pipe);
    return names;
}

TEST(Exports, ExactlyTheNineFunctionsOfTheHeader)
{
    std::set<std::string> declared = declaredFunctions();
    EXPECT_EQ(declared, (std::set<std::string>{"PositionDlg", "techSupport", "endWaitCursor",
                                               "ChkEnv", "dllVer", "beginWaitCursor",
                                               "GetPrinterQueues", "prodInfo", "trimspaces"}));
    EXPECT_EQ(exportedSymbols(), declared);
}

}  // namespace
