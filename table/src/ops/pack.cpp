// Packing: the records not marked deleted are written to a temporary table beside the
// table (with their memo texts, when memos are packed, into its new memo file), which
// then takes the table's name.  Until the renames the table and its memo file are
// exactly as they were; a pack that fails before them leaves the table open under the
// caller's handle with its indexes.  Each rename is atomic, but two of them (the memo
// file's, then the table's) and the reindex that follows are not one step: before the
// first, an intent file beside the table records the temporaries, the identity of every
// file involved and the indexes to rebuild, so that a pack killed anywhere after it is
// finished by the next open of the table (see ops/interrupted.h), and one killed before
// it left the originals.  While both files are replaced the original memo file keeps a
// second name, so that a failed table rename can put it back.  The indexes stay open
// throughout: their blocks are taken out of the old control block, given to the
// reopened table and rebuilt.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/c_guard.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "dbf/temp_names.h"
#include "ops/create_from.h"
#include "ops/index_state.h"
#include "ops/interrupted.h"
#include "ops/new_table_writer.h"
#include "ops/opened_table.h"
#include "ops/pack_hook.h"
#include "ops/record_copy.h"
#include "ops/stored_records.h"
#include "ops/table_files.h"
#include "table_api/table_api.h"

namespace tk::ops {
namespace {

// The temporaries of one pack, held while it runs; what still carries a name here
// when the pack ends was not renamed into place and is removed.
struct PackFiles {
    TempHold table;       // the packed table "$$<n>.DBF"
    TempHold memo;        // its memo file
    TempHold backupSlot;  // "$$<m>.DBF", which keeps the backup's number taken
    bool tableRenamed = false;
    std::string memoName;
    std::string backupName;  // "$$<m>.DBT" (or .FPT): the original memo file's second name
    ~PackFiles()
    {
        if (!tableRenamed && !table.path().empty()) ::unlink(table.path().c_str());
        for (const std::string* name : {&memoName, &backupName})
            if (!name->empty()) ::unlink(name->c_str());
        if (!backupSlot.path().empty()) ::unlink(backupSlot.path().c_str());
    }
};

std::string DirectoryPart(const std::string& path)
{
    return path.substr(0, path.size() - path::LastComponent(path).size());
}

std::optional<FileId> IdOfName(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The new file takes the mode and, where the process may, the owner of the old one.
void KeepPermissions(os::FileHandle original, os::FileHandle replacement)
{
    struct stat st {};
    if (original == os::kNoFile || replacement == os::kNoFile || ::fstat(original, &st) != 0)
        return;
    (void)::fchown(replacement, st.st_uid, st.st_gid);
    (void)::fchmod(replacement, st.st_mode & 07777);
}

// Writes the live records of `table` into the temporary table.
Status CopyLiveRecords(DbfTable* table, DbfTable* temp, bool packMemos)
{
    const size_t length = size_t(uint16_t(table->recordLength));
    std::vector<int> memoFields;
    for (int i = 0; packMemos && i < table->fieldCount; ++i)
        if (table->fields[size_t(i)].type == 'M') memoFields.push_back(i);
    NewTableWriter writer(temp);
    std::string text;
    TK_TRY(ForEachStoredRecord(table, 1, [&](const uint8_t* record) {
        if (record[0] == dbf::kDeletedFlag) return Status::Ok();
        uint8_t* out = writer.Next();
        std::memcpy(out, record, length);
        for (int f : memoFields) TK_TRY(CarryMemo(temp, out, table, record, f, text));
        return writer.Commit();
    }));
    TK_TRY(writer.Finish());
    return temp->memoFile.isOpen() ? os::Flush(temp->memoFile.get()) : Status::Ok();
}

// The packed copy of `table` under temporary names, complete and on disk.
Status BuildPackedCopy(DbfTable* table, const std::string& path, bool packMemos, PackFiles* files)
{
    TK_TRY(files->table.Reserve(DirectoryPart(path), true).WithCode(TK_ERR_FAILED));
    OpenedTable temp;
    TK_TRY(CreateExclusive(table, files->table.path().c_str(), &temp));
    if (HasMemoFile(temp.get())) {
        files->memoName = path::NewMemoPath(files->table.path(),
                                            uint8_t(temp.get()->signature) == dbf::kSigFoxMemo);
        TK_TRY(files->memo.Hold(files->memoName).WithCode(TK_ERR_FAILED));
    }
    TK_TRY(CopyLiveRecords(table, temp.get(), packMemos).WithCode(TK_ERR_FAILED));
    KeepPermissions(table->tableFile.get(), temp.get()->tableFile.get());
    KeepPermissions(table->memoFile.get(), temp.get()->memoFile.get());
    TK_TRY(temp.Close());
    // What the close wrote goes to disk before any name points at the copy.
    return os::Flush(files->table.fd());
}

// The intent of this pack: its temporaries (and for packed memos the memo file's
// second name, made here) and the indexes to rebuild.
Status PrepareIntent(const std::string& path, const std::string& memoPath, bool packMemos,
                     PackFiles* files, Intent* intent)
{
    intent->op = Intent::Op::Pack;
    intent->tableTemp = std::string(path::LastComponent(files->table.path()));
    const auto tableNew = IdOfName(files->table.path());
    if (!tableNew) return Status::Io();
    intent->tableNew = *tableNew;
    if (!packMemos || files->memoName.empty()) return Status::Ok();
    TK_TRY(files->backupSlot.Reserve(DirectoryPart(path), true));
    const std::string& slot = files->backupSlot.path();
    std::string backup = slot.substr(0, slot.size() - 3) +
                         (path::LastComponent(files->memoName).ends_with("FPT") ? "FPT" : "DBT");
    // A number whose table name is free has no live memo name either.
    ::unlink(backup.c_str());
    TK_TRY(os::LinkFile(memoPath.c_str(), backup.c_str()));
    files->backupName = backup;
    const auto memoOld = IdOfName(memoPath), memoNew = IdOfName(files->memoName);
    if (!memoOld || !memoNew) return Status::Io();
    intent->memo = true;
    intent->memoTarget = std::string(path::LastComponent(memoPath));
    intent->memoOld = *memoOld;
    intent->memoTemp = std::string(path::LastComponent(files->memoName));
    intent->memoNew = *memoNew;
    intent->memoBackup = std::string(path::LastComponent(backup));
    return Status::Ok();
}

// Puts the packed copy in place of the table (and, with packed memos, of its memo
// file), the intent written first.  A rename that fails puts back what was renamed
// and takes the intent away; should putting back fail too, the intent stays with the
// files it names, and the next open finishes the pack.
Status ReplaceOriginals(const std::string& path, const std::string& memoPath, bool packMemos,
                        const std::vector<IntentIndex>& indexes, PackFiles* files,
                        IntentRecord* record)
{
    Intent intent;
    intent.indexes = indexes;
    TK_TRY(PrepareIntent(path, memoPath, packMemos, files, &intent));
    TK_TRY(record->Write(path, intent));
    if (intent.memo) {
        if (Status renamed = os::RenameFile(files->memoName.c_str(), memoPath.c_str());
            !renamed.ok()) {
            (void)record->Remove();
            return renamed;
        }
        files->memoName.clear();
    }
    if (Status renamed = os::RenameFile(files->table.path().c_str(), path.c_str()); !renamed.ok()) {
        // The old table names blocks of the old memo file: it must come back.
        if (!intent.memo || os::RenameFile(files->backupName.c_str(), memoPath.c_str()).ok()) {
            files->backupName.clear();
            (void)record->Remove();
        } else {
            files->tableRenamed = true;  // kept for the intent
            files->backupName.clear();
        }
        return renamed;
    }
    files->tableRenamed = true;
    // The intent on disk finishes the renames should the directory not keep them.
    (void)SyncDirectoryQuietly(path);
    return Status::Ok();
}

Status PackAndReindex(DbfTable** handle, int16_t packMemos)
{
    if (handle == nullptr || *handle == nullptr) return Status::Invalid();
    DbfTable* table = *handle;
    if (table->openMode != TK_OPEN_EXCLUSIVE) return Status::Fail(TK_ERR_NOT_EXCLUSIVE);
    std::string path(size_t(registry::Name(table, nullptr, 0)), '\0');
    if (path.empty() || registry::Name(table, path.data(), uint32_t(path.size() + 1)) <= 0)
        return Status::Invalid();
    const bool memos = HasMemoFile(table) && table->memoFile.isOpen();
    const bool carry = memos && packMemos != 0;
    const std::string memoPath =
        memos ? path::ExistingMemoPath(path, uint8_t(table->signature) == dbf::kSigFoxMemo) : "";
    RemoveStaleTempsBeside(path);

    const std::vector<IntentIndex> named = IndexesBeside(path, table);
    DetachedIndexes indexes(table);
    PackFiles files;
    IntentRecord record;
    TK_TRY(BuildPackedCopy(table, path, carry, &files));
    if (Status replaced = ReplaceOriginals(path, memoPath, carry, named, &files, &record);
        !replaced.ok())
        return replaced.Is(Cause::NoMemory) ? replaced : replaced.WithCode(TK_ERR_FAILED);

    // The old handle names the replaced files; the packed table is opened in its place.
    indexes.OriginClosed();
    *handle = nullptr;
    (void)table_api::Close(table);
    DbfTable* reopened = nullptr;
    {
        IntentsIgnored own;
        // Without the table the indexes cannot be rebuilt: the intent stays for the next
        // open.
        TK_TRY(table_api::Open(path.c_str(), TK_OPEN_EXCLUSIVE, &reopened));
    }
    *handle = reopened;
    indexes.AttachTo(reopened);
    const Status rebuilt = RebuildOpenIndexes(reopened);
    // The intent goes once what it finishes is on disk; a failed rebuild is the
    // caller's to mend, its status says so.
    if (!SyncTableFiles(reopened).ok()) return rebuilt.ok() ? Status::Io() : rebuilt;
    (void)record.Remove();
    return rebuilt;
}

int16_t Pack(const char* name, int16_t packMemos)
{
    DbfTable* table = nullptr;
    if (const Status opened = table_api::Open(name, TK_OPEN_EXCLUSIVE, &table); !opened.ok())
        return opened.code();
    // Guarded: a pack that runs out of memory still leaves a handle to close.
    int16_t status = 0;
    if (table->recordCount > 0)
        status = GuardStatus([&] { return PackAndReindex(&table, packMemos); });
    if (table != nullptr) (void)table_api::Close(table);
    return status;
}

}  // namespace
}  // namespace tk::ops

namespace tk::pack_hook {

void PackBeforeClose(DbfTable** table)
{
    if (*table != nullptr && (*table)->openMode == TK_OPEN_EXCLUSIVE)
        (void)tk::ops::PackAndReindex(table, 0);
}

}  // namespace tk::pack_hook

extern "C" {

TABKIT_API int16_t DbfPackAndReindex(DbfTable** table, int16_t packMemos)
{
    return tk::GuardStatus([&] { return tk::ops::PackAndReindex(table, packMemos); });
}

TABKIT_API int16_t DbfPack(const char* name, int16_t packMemos)
{
    return tk::GuardStatus([&] { return tk::ops::Pack(name, packMemos); });
}

}  // extern "C"
