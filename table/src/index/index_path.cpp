// File names of indexes (see index_path.h).
#include "index/index_path.h"

#include "dbf/path.h"
#include "dbf/table.h"

namespace tk::index {

std::string WithIndexExtension(const char* name, const char* extension)
{
    if (name == nullptr || *name == '\0') return {};
    std::string path(name);
    // Only a dot in the last component counts: "v1.2/names" becomes "v1.2/names.Ndx", while
    // "names." stays as it is. The length is checked after the extension is added.
    if (path::LastComponent(path).find('.') == std::string_view::npos) path += extension;
    if (path.size() > size_t(kMaxPath)) return {};
    return path;
}

std::string FindExisting(const std::string& path)
{
    return path::ExistingInAnyCase(path).value_or(path);
}

}  // namespace tk::index
