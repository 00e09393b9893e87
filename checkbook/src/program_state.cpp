/*
 * Defines the program-wide variables and works out the two paths start-up needs: the profile's,
 * whose directory is made on the way, and the running program's own. ensureTmp passes the second
 * to ChkEnv and notes in startUpTmp whether TMP came from there. Failures on the way are not
 * reported: a fallback or the plain path is returned.
 */
#include "program_state.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "rnqent.h"

std::string currentCheckbook = NO_CHECKBOOK;
std::string programProfilePath;
IWindowHandle mainFrameHandle;
HAB anchorBlock = NULLHANDLE;
std::string startUpTmp;

namespace checkbook {
namespace {

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

// Makes every missing directory of `path` (mode 0700, as configuration is private).
void makeDirectories(const std::string& path)
{
    // The search starts at 1 to skip the root slash: "/a/b" makes "/a", then "/a/b" when find
    // gives npos and substr takes the whole path. A directory that exists is passed over; another
    // error ends the walk.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
        if (slash == std::string::npos) return;
    }
}

}  // namespace

std::string defaultProgramProfilePath()
{
    std::string base;
    // The XDG rule: a relative value is invalid and is ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        base = config;
    else
        base = homeDirectory() + "/.config";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string directory = base + "/kobel";
    makeDirectories(directory);
    return directory + "/KOBEL.INI";
}

std::string executablePath(const char* fallback)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return fallback ? fallback : "";
        // readlink cuts a long path without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete: 256 bytes of 256 lead to a second try with 512.
        if (std::size_t(length) < buffer.size())
            return std::string(buffer.data(), std::size_t(length));
        buffer.resize(buffer.size() * 2);
    }
}

void ensureTmp(const char* argv0)
{
    const std::string program = executablePath(argv0);
    startUpTmp.clear();
    if (ChkEnv(program.c_str()) != 0) return;  // the user's TMP stands (or none could be set)
    if (const char* supplied = std::getenv("TMP")) startUpTmp = supplied;
}

}  // namespace checkbook
