// Operations that change several files of a table (a pack, a zap, a sort onto it) first
// record what
// they are about to do in an intent file beside the table, "<table file>.intent",
// written under a temporary name, forced to disk and renamed into place.  From then on
// the operation is decided: the next open of the table finishes it before anything
// reads the table (the renames still to do, the indexes it names rebuilt), unless the
// process that wrote it still runs, which holds the file's busy lock until it is done.
// The record names only files beside the table, by bare names, with the identity
// (device and inode) each file had, so that a name another operation reuses is never
// taken for one of this operation's files.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "dbf/temp_names.h"
#include "ops/table_files.h"

namespace tk::ops {

struct IntentIndex {
    int kind = 0;            // 0 .NDX, 1 .NTX
    std::string name;        // bare, beside the table
    std::string expression;  // its key, should the file not open after a cut rebuild
    friend bool operator==(const IntentIndex&, const IntentIndex&) = default;
};

struct Intent {
    // A pack and a sort put a table built beside the table in its place; a zap empties
    // the table in place.
    enum class Op { Pack, Zap, Sort };
    Op op = Op::Pack;
    // A pack or sort: the new table under its temporary name, with its identity.
    std::string tableTemp;
    FileId tableNew;
    // One that replaces the memo file too: the table's memo file (its identity before,
    // when there was one), the new memo file under its temporary name, and the second
    // name the old memo file keeps until the operation is done.
    bool memo = false;
    std::string memoTarget;
    bool hasMemoOld = true;  // false: a sort onto a table that had no memo file, or none
    FileId memoOld;
    std::string memoTemp;
    FileId memoNew;
    std::string memoBackup;
    std::vector<IntentIndex> indexes;
    friend bool operator==(const Intent&, const Intent&) = default;
};

// The intent file of the table `tablePath`.
std::string IntentPath(const std::string& tablePath);

// The text of an intent, and its reading back: anything but the exact form Encode
// gives (a known version, every name bare and of the form its role allows, a closing
// check sum over all that precedes it) is refused with -62.
std::string EncodeIntent(const Intent& intent);
Status DecodeIntent(const std::string& text, Intent* out);

// The indexes open in `table` (or among `blocks`) whose files lie beside `tablePath`.
std::vector<IntentIndex> IndexesBeside(const std::string& tablePath, const DbfTable* table);

// An intent this process has written and holds; the destructor lets go of it (the
// file stays, for the next open to finish), Remove takes it away.
class IntentRecord {
public:
    IntentRecord() = default;
    ~IntentRecord() = default;
    IntentRecord(const IntentRecord&) = delete;
    IntentRecord& operator=(const IntentRecord&) = delete;

    // Writes and syncs the intent under a held temporary, renames it into place and
    // syncs the directory.  A failure leaves no intent file.  Fails with -1.
    Status Write(const std::string& tablePath, const Intent& intent);
    // Removes the intent file and syncs the directory.
    Status Remove();
    bool written() const { return !path_.empty(); }

private:
    TempHold hold_;
    std::string path_;
};

// The directory part of `path`: empty, or ending in '/'.
std::string DirectoryPart(const std::string& path);

// The temporaries of an operation that builds a new table (and its memo file) beside a
// table and puts them in its place, held while it runs; what still carries a name here
// when the operation ends was not renamed into place and is removed.
struct ReplacementFiles {
    ReplacementFiles() = default;
    ReplacementFiles(const ReplacementFiles&) = delete;
    ReplacementFiles& operator=(const ReplacementFiles&) = delete;
    ~ReplacementFiles();
    TempHold table;       // the new table "$$<n>.DBF"
    TempHold memo;        // its memo file
    TempHold backupSlot;  // "$$<m>.DBF", which keeps the backup's number taken
    bool tableRenamed = false;
    std::string memoName;
    std::string backupName;  // "$$<m>.DBT" (or .FPT): the original memo file's second name
};

// Puts the new table of `files` in place of the table `path` (which need not exist for
// a sort) and, when `memoPath` is not empty, its memo file in place of `memoPath`
// (which may not exist either), the intent of `op` naming `indexes` written first.
// A rename that fails puts back what was renamed and takes the intent away; should
// putting back fail too, the intent stays with the files it names, and the next open
// finishes the operation.  On success the intent stays, for the caller to remove once
// what it finishes is done.
Status ReplaceTableFiles(Intent::Op op, const std::string& path, const std::string& memoPath,
                         const std::vector<IntentIndex>& indexes, ReplacementFiles* files,
                         IntentRecord* record);

// SyncDirectoryOf, where running out of memory counts as a failed sync: the steps
// after an intent is written must not be cut short by an exception.
Status SyncDirectoryQuietly(const std::string& path) noexcept;

// While one lives, opens on this thread leave intent files alone: the operation that
// holds them reopens its own table.
class IntentsIgnored {
public:
    IntentsIgnored();
    ~IntentsIgnored();
    IntentsIgnored(const IntentsIgnored&) = delete;
    IntentsIgnored& operator=(const IntentsIgnored&) = delete;
};

// The open's step for a table whose file `table` has just opened (with its open mode
// set): when an intent file stands beside it, the table file is closed, the operation
// finished, and the file opened again.  An exclusive open then also removes the
// operation temporaries and index work files of the directory that no process holds
// and no intent names.
// Fails with -51 while the operation's own process still runs, -62 when the intent
// file cannot be read or the files are in no state the intent allows (they are left as
// they are), -114 when an index it names could not be rebuilt (the intent stays, and
// the next open tries again), or the failure of the table's own open.
Status FinishInterrupted(const std::string& path, DbfTable* table);

// The open's step for a table file `path` that does not exist: when an intent file
// stands in its place (a sort onto a new table killed between its renames), the
// operation is finished.  True when it was, and the open may try again.
bool FinishForMissingTable(const std::string& path);

// Removes the stale temporaries of the directory of `tablePath` (unless an intent file
// there cannot be read) and the work files of index creations there that were killed.
// A directory whose last look found none is not read again until it changes.
void RemoveStaleTempsBeside(const std::string& tablePath);

}  // namespace tk::ops
