#pragma once
// The temporary index that orders an open checkbook table uncleared first, then by
// check number: reconciliation lists and sums by it, the clone of uncleared
// transactions copies by it. Each use gets a directory of its own, so that two
// processes with the same TMP never share (or delete) each other's file, and nothing
// planted in a shared directory can redirect the create.

#include <cstdint>
#include <optional>
#include <string>

#include "tabkit.h"

namespace checkbook {

// The key: the cleared mark, then the check number right-aligned in six characters.
inline constexpr const char* kTemporaryIndexKey = "CLEAR+STR(NUM,6,0)";
// The index file's name inside its private directory.
inline constexpr const char* kTemporaryIndexName = "kobel.ndx";

// Where private directories are made: the first of $TMP, $TMPDIR and /tmp that is an
// absolute path to a directory this process may write; nothing when none is. A TMP that
// only start-up supplied (startUpTmp, the program's directory) comes after /tmp.
std::optional<std::string> temporaryBase();

// Owns one temporary index on an open table: a directory made by mkdtemp (mode 0700)
// under temporaryBase(), the index file inside it, open on the table and current.
// Destruction (on every path) closes the index, makes the index that was current
// before current again and removes the file and the directory. It must end before the
// table is closed.
class TemporaryIndex {
public:
    // Builds the index over every record of `table`; ok() tells whether it was built.
    // A failed build leaves nothing on disk and the table's current index as it was.
    explicit TemporaryIndex(DbfTable* table, const char* expression = kTemporaryIndexKey);
    TemporaryIndex(const TemporaryIndex&) = delete;
    TemporaryIndex& operator=(const TemporaryIndex&) = delete;
    ~TemporaryIndex();

    bool ok() const { return slot_ >= 0; }
    // The index's slot in the table (-1 when the build failed).
    int16_t slot() const { return slot_; }
    // The index file's path ("" when no directory could be made).
    const std::string& path() const { return path_; }
    // The private directory ("" when none could be made).
    const std::string& directory() const { return directory_; }

    // Closes and removes the index now; the destructor then has nothing left to do.
    void release();

private:
    DbfTable* table_;
    int16_t previousCurrent_ = -1;
    int16_t slot_ = -1;
    std::string directory_;
    std::string path_;
};

// Sets the engine's date format for a scope and puts the earlier one back however the
// scope is left.
class DateFormatScope {
public:
    explicit DateFormatScope(const char* format);
    DateFormatScope(const DateFormatScope&) = delete;
    DateFormatScope& operator=(const DateFormatScope&) = delete;
    ~DateFormatScope();

private:
    char previous_[32] = {};
};

}  // namespace checkbook
