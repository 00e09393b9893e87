// File names of indexes: the default extension, and finding an existing index
// whatever the case of its name.
#pragma once

#include <string>

namespace tk::index {

// `name` with `extension` (".Ndx", ".Ntx") appended when its last path component has
// no '.'; empty when the result would be longer than a path may be.
std::string WithIndexExtension(const char* name, const char* extension = ".Ndx");

// The existing file `path` names, found by the engine's one rule for names in any
// case (path::ExistingInAnyCase); `path` itself when none is found.
std::string FindExisting(const std::string& path);

}  // namespace tk::index
