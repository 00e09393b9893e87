/*
 * Collects the paths that make up a checkbook and compares paths by what stat reports.
 * filesOfCheckbook reads the index names from the descriptor; isOneOf runs a path against such a
 * list through isSameFile.
 */
#include "book_files.h"

#include <sys/stat.h>

#include <optional>

#include "checkbook.h"
#include "descriptor.h"
#include "names.h"

namespace checkbook {

std::vector<std::string> filesOfCheckbook(const std::string& descriptorPath,
                                          const std::string& tablePath)
{
    std::vector<std::string> files = {descriptorPath, tablePath};
    // Opening a descriptor makes a missing one; only an existing one names indexes.
    struct stat info;
    if (::stat(descriptorPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return files;
    const Descriptor descriptor(descriptorPath);
    const std::string directory = directoryOf(descriptorPath);
    for (const char* key : {keys::payee, keys::date, keys::number}) {
        const std::string name = descriptor.readString(key);
        // A value that is no plain file name adds nothing; a named index that is not found is
        // listed under the name as written.
        if (isPlainFileName(name))
            files.push_back(findCompanion(directory, name).value_or(directory + name));
    }
    return files;
}

bool isSameFile(const std::string& a, const std::string& b)
{
    struct stat first, second;
    // A path that stat cannot reach matches nothing, not even itself.
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &first) == 0 &&
           ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isOneOf(const std::string& path, const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        if (isSameFile(path, file)) return true;
    return false;
}

}  // namespace checkbook
