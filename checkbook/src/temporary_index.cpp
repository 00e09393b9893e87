#include "temporary_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "program_state.h"

namespace checkbook {
namespace {

bool isWritableDirectory(const char* path)
{
    if (path == nullptr || path[0] != '/') return false;
    struct stat info;
    // Creating a file in a directory takes search permission as well as write permission, hence
    // both flags.
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

// A new directory of this process's own under the base, or "" when none can be made.
std::string makePrivateDirectory()
{
    std::optional<std::string> base = temporaryBase();
    if (!base) return std::string();
    std::string pattern = *base;
    if (pattern.back() != '/') pattern += '/';
    pattern += "kobel-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp writes the chosen name over the six X's, so it needs a modifiable, nul-terminated
    // copy.
    if (::mkdtemp(name.data()) == nullptr) return std::string();
    return name.data();
}

}  // namespace

std::optional<std::string> temporaryBase()
{
    const char* tmp = std::getenv("TMP");
    // The program's directory that start-up gave an unset TMP is the last resort only.
    const bool supplied = tmp != nullptr && !startUpTmp.empty() && startUpTmp == tmp;
    const char* tmpdir = std::getenv("TMPDIR");
    const char* userOrder[] = {tmp, tmpdir, "/tmp"};
    const char* suppliedOrder[] = {tmpdir, "/tmp", tmp};
    for (const char* candidate : supplied ? suppliedOrder : userOrder)
        if (isWritableDirectory(candidate)) return std::string(candidate);
    return std::nullopt;
}

TemporaryIndex::TemporaryIndex(DbfTable* table, const char* expression) : table_(table)
{
    if (table_ == nullptr) return;
    // Read before IndexCreate can change it, so that release() knows which index to bring back.
    previousCurrent_ = IndexGetCurrent(table_);
    directory_ = makePrivateDirectory();
    if (directory_.empty()) return;
    path_ = directory_ + "/" + kTemporaryIndexName;
    slot_ = IndexCreate(table_, path_.c_str(), expression, TK_INDEX_NDX);
    if (slot_ < 0 || IndexSetCurrent(table_, slot_) != 0) release();
}

TemporaryIndex::~TemporaryIndex()
{
    release();
}

void TemporaryIndex::release()
{
    if (slot_ >= 0) {
        // Closed first, because the directory that holds the file is removed below.
        IndexClose(table_, slot_);
        slot_ = -1;
    }
    // Closing the current slot makes another one current; the caller's order returns.
    if (table_ != nullptr && IndexGetCurrent(table_) != previousCurrent_)
        IndexSetCurrent(table_, previousCurrent_);
    if (!directory_.empty()) {
        // The directory is this process's alone: whatever the engine left in it goes.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        directory_.clear();
    }
    // With slot_ and directory_ already reset, this makes a second call do nothing.
    table_ = nullptr;
}

DateFormatScope::DateFormatScope(const char* format)
{
    GetDbfDateFormat(previous_);
    SetDbfDateFormat(format);
}

DateFormatScope::~DateFormatScope()
{
    SetDbfDateFormat(previous_);
}

}  // namespace checkbook
