// libkobelui.so exports the classes its headers mark KOBEL_UI_API, those and no others:
// the export map names the same classes, and nothing internal or of Qt's leaks out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.insert((*it)[1]);
  return found;
}

std::set<std::string> markedClasses() {
  std::set<std::string> classes;
  for (const auto& entry : std::filesystem::directory_iterator(KOBELUI_HEADERS)) {
    std::set<std::string> marked = matches(contentsOf(entry.path()), std::regex(R"(\bclass KOBEL_UI_API (\w+))"));
    classes.insert(marked.begin(), marked.end());
  }
  return classes;
}

std::set<std::string> mappedClasses() { return matches(contentsOf(KOBELUI_MAP), std::regex(R"(\b(\w+)::\*;)")); }

std::vector<std::string> definedSymbols() {
  std::string command = std::string("nm -D --defined-only --demangle '") + KOBELUI_SO + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> symbols;
  if (!pipe)
    return symbols;
  char line[4096];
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

bool belongsTo(const std::string& symbol, const std::set<std::string>& classes) {
  for (const std::string& name : classes)
    if (symbol.rfind(name + "::", 0) == 0 || symbol == "typeinfo for " + name ||
        symbol == "typeinfo name for " + name || symbol == "vtable for " + name)
      return true;
  return false;
}

TEST(Exports, TheMapNamesTheMarkedClasses) {
  std::set<std::string> marked = markedClasses();
  EXPECT_TRUE(marked.count("IWindow") && marked.count("IFrameWindow") && marked.count("ICommandHandler"));
  EXPECT_EQ(mappedClasses(), marked);
}

TEST(Exports, OnlyTheMarkedClasses) {
  std::vector<std::string> symbols = definedSymbols();
  ASSERT_FALSE(symbols.empty());
  std::set<std::string> marked = markedClasses();
  for (const std::string& symbol : symbols)
    EXPECT_TRUE(belongsTo(symbol, marked)) << symbol;
  auto has = [&](const std::string& wanted) {
    for (const std::string& s : symbols)
      if (s.rfind(wanted, 0) == 0)
        return true;
    return false;
  };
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
