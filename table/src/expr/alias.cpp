// The ALIAS->FIELD form: which alias names the table being compiled.
#include <string>

#include "dbf/path.h"
#include "dbf/table.h"
#include "expr/lexer.h"
#include "expr/record_access.h"

namespace tk::expr {

bool AliasNamesTable(DbfTable* table, const char* alias, size_t length)
{
    if (length == 0) return false;
    char path[kMaxPath + 1];
    int32_t pathLength = registry::Name(table, path, sizeof path);
    // An unregistered table (or a path that does not fit) has no alias to match.
    if (pathLength <= 0 || pathLength > kMaxPath) return false;
    std::string own = path::Alias(std::string_view(path, static_cast<size_t>(pathLength)));
    if (own.size() != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (ascii::ToUpper(own[i]) != ascii::ToUpper(alias[i])) return false;
    return true;
}

}  // namespace tk::expr
