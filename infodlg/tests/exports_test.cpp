// librnqdlg.so exports the two window classes and their handlers, and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> definedSymbols() {
  std::string command = std::string("nm -D --defined-only --demangle '") + RNQDLG_SO + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> symbols;
  if (!pipe)
    return symbols;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    // "<address> <kind> <name>"
    std::size_t name = text.find(' ', text.find(' ') + 1);
    if (name != std::string::npos)
      symbols.push_back(text.substr(name + 1));
  }
  return symbols;
}

bool belongsToTheInterface(const std::string& symbol) {
  for (const char* cls : {"DlgProdInfo", "DlgTechSupport", "ProdHandler", "TechHandler"}) {
    std::string name(cls);
    if (symbol.rfind(name + "::", 0) == 0 || symbol == "typeinfo for " + name ||
        symbol == "typeinfo name for " + name || symbol == "vtable for " + name)
      return true;
  }
  return false;
}

TEST(Exports, OnlyTheFourClasses) {
  std::vector<std::string> symbols = definedSymbols();
  ASSERT_FALSE(symbols.empty());
  for (const std::string& symbol : symbols)
    EXPECT_TRUE(belongsToTheInterface(symbol)) << symbol;
  auto has = [&](const std::string& wanted) {
    for (const std::string& s : symbols)
      if (s.rfind(wanted, 0) == 0)
        return true;
    return false;
  };
  EXPECT_TRUE(has("DlgProdInfo::DlgProdInfo(IWindow*, IString, double"));
  EXPECT_TRUE(has("DlgTechSupport::DlgTechSupport(IWindow*)"));
  EXPECT_TRUE(has("ProdHandler::command(ICommandEvent&)"));
  EXPECT_TRUE(has("TechHandler::command(ICommandEvent&)"));
  EXPECT_TRUE(has("vtable for DlgProdInfo"));
  // The handlers' constructors stay inside the library.
  EXPECT_FALSE(has("ProdHandler::ProdHandler()"));
  EXPECT_FALSE(has("TechHandler::TechHandler()"));
}

}  // namespace
