/*
 * Settles which path an index name stands for: one function supplies a missing extension, the
 * other matches the last component against the directory without regard to case.
 */
#include "index/index_path.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "dbf/table.h"

namespace tk::index {

std::string WithIndexExtension(const char* name, const char* extension)
{
    if (name == nullptr || *name == '\0') return {};
    std::string path(name);
    size_t slash = path.rfind('/');
    size_t start = (slash == std::string::npos) ? 0 : slash + 1;
    // The search starts after the last slash, so "data.v1/names" becomes "data.v1/names.Ndx"
    // despite the dot in its directory.
    if (path.find('.', start) == std::string::npos) path += extension;
    if (path.size() > size_t(kMaxPath)) return {};
    return path;
}

std::string FindExisting(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
    size_t slash = path.rfind('/');
    std::string dir =
        (slash == std::string::npos) ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string leaf = (slash == std::string::npos) ? path : path.substr(slash + 1);
    std::vector<std::string> matches;
    // Errors go to ec instead of being thrown; an unreadable directory ends the loop, and without
    // a match the path comes back unchanged.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (strcasecmp(candidate.c_str(), leaf.c_str()) == 0) matches.push_back(candidate);
    }
    if (matches.empty()) return path;
    std::sort(matches.begin(), matches.end());  // the same choice on every call
    return (slash == std::string::npos) ? matches.front()
                                        : path.substr(0, slash + 1) + matches.front();
}

}  // namespace tk::index
