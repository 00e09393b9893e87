// ChkEnv: TMP for the whole process, defaulting to the program's directory.
#include "environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "c_boundary.h"
#include "rnqent.h"

namespace {

// The current directory as an absolute path, so that TMP stays right after a chdir;
// "." only when the current directory cannot be named.
std::string currentDirectory()
{
    std::string path(256, '\0');
    while (!::getcwd(path.data(), path.size())) {
        if (errno != ERANGE) return ".";
        path.resize(path.size() * 2);
    }
    path.resize(std::char_traits<char>::length(path.c_str()));
    return path;
}

}  // namespace

namespace rnqent {

std::string programDirectory(const std::string& programPath)
{
    auto slash = programPath.find_last_of('/');
    if (slash == std::string::npos) return currentDirectory();
    auto end = programPath.find_last_not_of('/', slash);
    if (end == std::string::npos) return "/";
    return programPath.substr(0, end + 1);
}

}  // namespace rnqent

int ChkEnv(const char* programPath)
{
    if (std::getenv("TMP")) return 1;
    return rnqent::withoutExceptions(-1, [programPath] {
        std::string directory = rnqent::programDirectory(programPath ? programPath : "");
        return ::setenv("TMP", directory.c_str(), 1) == 0 ? 0 : -1;
    });
}
