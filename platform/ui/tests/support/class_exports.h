#pragma once
// What a shared library of C++ classes exports, as the export tests read it.

#include <set>
#include <string>
#include <vector>

namespace kobel::ui::test {

// Everything the shell command writes to its standard output.
std::string commandOutput(const std::string& command);

// The demangled names of the library's exported (dynamic, defined) symbols.
std::vector<std::string> exportedSymbols(const std::string& library);

// Whether the symbol is a member, the type information or the virtual table of one
// of the classes.
bool belongsToClasses(const std::string& symbol, const std::set<std::string>& classes);

// Whether one of the symbols starts with `prefix`.
bool hasSymbolStartingWith(const std::vector<std::string>& symbols, const std::string& prefix);

}  // namespace kobel::ui::test
