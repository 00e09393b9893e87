/*
 * Turns the path of a descriptor into the names of the files beside it, and finds such files on
 * disk whatever the case of their letters. A chosen path is made absolute and given an extension
 * if it lacks one, then split into directory and base name, from which the table and index names
 * are built. directoryOf keeps the trailing '/' or gives an empty string, so a directory and a
 * name join by plain concatenation.
 */
#include "names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <vector>

namespace checkbook {
namespace {

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool endsWithAnyCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() &&
           sameNameAnyCase(text.substr(text.size() - tail.size()), tail);
}

std::string currentDirectory()
{
    // getcwd reports ERANGE while the buffer is too small, so it doubles until the path fits. Any
    // other error yields the root, so absolutePath can call back() on a result that is not empty.
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The entries of a directory whose names equal `name` in any case.
std::vector<std::string> matchesAnyCase(const std::string& directory, std::string_view name)
{
    std::vector<std::string> found;
    // An empty directory means the current one, which is what directoryOf gives for a path without
    // '/'.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.empty() ? "." : directory.c_str()),
                                            ::closedir);
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir.get()))
        if (sameNameAnyCase(entry->d_name, name)) found.emplace_back(entry->d_name);
    return found;
}

bool exists(const std::string& path)
{
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string directoryOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string lastComponent(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string absolutePath(std::string_view path)
{
    if (path.empty() || path.front() == '/') return std::string(path);
    std::string cwd = currentDirectory();
    if (cwd.back() != '/') cwd += '/';
    return cwd + std::string(path);
}

std::string descriptorPathFor(std::string_view chosen)
{
    std::string path = absolutePath(chosen);
    if (path.empty()) return path;
    // Only the last component counts, so a dot in a directory does not: /my.books/home becomes
    // /my.books/home.KBK.
    if (lastComponent(path).find('.') == std::string::npos) path += ".KBK";
    return path;
}

std::optional<BookNames> bookNamesFor(std::string_view descriptorPath)
{
    BookNames names;
    names.directory = directoryOf(descriptorPath);
    names.descriptor = lastComponent(descriptorPath);
    // The last dot ends the base: a.b.KBK has the base a.b, the table a.b.DBF and the first index
    // a.1.NDX.
    const std::size_t dot = names.descriptor.rfind('.');
    const std::string base =
        dot == std::string::npos ? names.descriptor : names.descriptor.substr(0, dot);
    // This must come before the stem is cut, since size() - 1 would wrap on an empty base.
    if (base.empty()) return std::nullopt;
    names.table = base + ".DBF";
    // The index names replace the character before the table name's '.' by a digit.
    const std::string stem = base.substr(0, base.size() - 1);
    names.payeeIndex = stem + "1.NDX";
    names.dateIndex = stem + "2.NDX";
    names.numberIndex = stem + "3.NDX";
    for (const std::string* own :
         {&names.table, &names.payeeIndex, &names.dateIndex, &names.numberIndex})
        if (sameNameAnyCase(*own, names.descriptor)) return std::nullopt;
    return names;
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool isIndexFileName(std::string_view name)
{
    return isPlainFileName(name) && name.size() > 4 && endsWithAnyCase(name, ".NDX");
}

bool sameNameAnyCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::optional<std::string> findCompanion(const std::string& directory, std::string_view name,
                                         bool* ambiguous)
{
    if (ambiguous) *ambiguous = false;
    std::string exact = directory + std::string(name);
    // The exact spelling wins even when others exist, and ambiguous stays false then.
    if (exists(exact)) return exact;
    std::vector<std::string> found = matchesAnyCase(directory, name);
    // With home.dbf and Home.dbf present, HOME.DBF matches two entries, so neither is chosen and
    // ambiguous becomes true.
    if (found.size() == 1) return directory + found.front();
    if (ambiguous) *ambiguous = found.size() > 1;
    return std::nullopt;
}

bool existsInAnyCase(const std::string& directory, std::string_view name)
{
    return exists(directory + std::string(name)) || !matchesAnyCase(directory, name).empty();
}

}  // namespace checkbook
