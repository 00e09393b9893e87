// The directory that ChkEnv gives TMP.
#pragma once

#include <string>

namespace rnqent {

// The text before the last '/' of `programPath`, without trailing '/'; "/" for a
// program in the root directory; the current directory for a path without '/'.
std::string programDirectory(const std::string& programPath);

}  // namespace rnqent
