/*
 * Runs nm on a shared library, cuts its listing into demangled names and matches these against
 * class names or a prefix. A command whose pipe cannot be opened gives an empty text and so no
 * symbols, not an error.
 */
#include "class_exports.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace kobel::ui::test {

std::string commandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    if (!pipe) return text;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe.get())) text.append(chunk, n);
    return text;
}

std::vector<std::string> exportedSymbols(const std::string& library)
{
    std::istringstream lines(commandOutput("nm -D --defined-only --demangle '" + library + "'"));
    std::vector<std::string> symbols;
    for (std::string line; std::getline(lines, line);) {
        // "<address> <kind> <name>"
        std::size_t name = line.find(' ', line.find(' ') + 1);
        // Only the first two blanks separate columns, since a demangled name may hold more: "0010
        // T A::f(int, int)" gives "A::f(int, int)".
        if (name != std::string::npos) symbols.push_back(line.substr(name + 1));
    }
    return symbols;
}

bool belongsToClasses(const std::string& symbol, const std::set<std::string>& classes)
{
    // The "::" keeps longer class names apart: "IFrame" does not match "IFrameWindow::show()".
    for (const std::string& name : classes)
        if (symbol.rfind(name + "::", 0) == 0 || symbol == "typeinfo for " + name ||
            symbol == "typeinfo name for " + name || symbol == "vtable for " + name)
            return true;
    return false;
}

bool hasSymbolStartingWith(const std::vector<std::string>& symbols, const std::string& prefix)
{
    for (const std::string& symbol : symbols)
        if (symbol.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace kobel::ui::test
