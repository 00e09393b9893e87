// Building a new index beside the file it is to replace: a refused or failed create
// leaves an existing index as it was and leaves no work file behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/status.h"
#include "dbf/table.h"
#include "os/file_handle.h"

namespace tk::index {

// Holds an existing index at `path` with the exclusive share, so that no other
// handle has it open while it is replaced.  A missing file needs no holding; one
// another handle has open gives -114.
Status HoldTarget(const std::string& path, os::File* held);

// The new index while it is built: created exclusively beside the target under a
// name no other process or thread is handed, with the mode a new index gets (0666
// less the umask), removed unless it took the target's name.
class WorkFile {
public:
    WorkFile() = default;
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Fails with -114.
    Status Create(const std::string& target);
    os::FileHandle handle() const { return file_.get(); }
    // Gives the file the target's name and hands its descriptor to `out` with the
    // share of `openMode`.  The descriptor keeps its exclusive share until then, so no
    // other handle can open the index between the rename and the slot taking it.  The
    // file is not forced to disk first: the rename makes a failed create harmless, and
    // an index is derived data that a reindex rebuilds, so a crash costs a reindex at
    // worst, as one during an in-place reindex does; a flush would cost a seventh of
    // the build of a large index.  Fails with -114 (rename) or -117 (share).
    Status Publish(const std::string& target, int16_t openMode, os::File* out);

private:
    os::File file_;
    std::string path_;
};

// Puts the whole of `from` (a complete new index) into the index file `to` in place,
// so that every handle that has `to` open goes on with the new contents: the room
// for the new size is taken first (a full disk or a file-size limit fails here, with
// `to` as it was), then the bytes are written over it and the rest cut off.  The
// caller holds the index's write lock.  Fails with -114.
Status CopyInPlace(os::FileHandle from, os::FileHandle to);

// Creates the index file `path` the way every index kind does: under the table's file
// lock (-51 when refused; the record count is read again under it), with an existing
// file held exclusively, `build` fills a work file beside it, which then takes its
// name and goes to `out` with the share of the table's open mode.  Nothing on disk
// changes unless every step succeeds.
Status CreateIndexFile(DbfTable* table, const std::string& path,
                       const std::function<Status(os::FileHandle)>& build, os::File* out);

}  // namespace tk::index
