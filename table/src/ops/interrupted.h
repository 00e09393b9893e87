// Operations that change several files of a table (a pack, a zap) first record what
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
    enum class Op { Pack, Zap };
    Op op = Op::Pack;
    // A pack: the packed table under its temporary name, with its identity.
    std::string tableTemp;
    FileId tableNew;
    // A pack that carries its memo texts: the table's memo file (its identity before the
    // pack), the new memo file under its temporary name, and the second name the old
    // memo file keeps until the pack is done.
    bool memo = false;
    std::string memoTarget;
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

// Removes the stale temporaries of the directory of `tablePath` (unless an intent file
// there cannot be read) and the work files of index creations there that were killed.
// A directory whose last look found none is not read again until it changes.
void RemoveStaleTempsBeside(const std::string& tablePath);

}  // namespace tk::ops
