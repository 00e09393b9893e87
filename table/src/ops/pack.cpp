// Packing: the records not marked deleted are written to a temporary table beside the
// table (with their memo texts, when memos are packed, into its new memo file), which
// then replaces the table by an atomic rename.  Until that rename the table and its
// memo file are exactly as they were; a pack that fails before it leaves the table
// open under the caller's handle with its indexes.  While both files are replaced the
// original memo file keeps a second name, so that a failed table rename can put it
// back.  The indexes stay open throughout: their blocks are taken out of the old
// control block, given to the reopened table and rebuilt.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/c_guard.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "ops/create_from.h"
#include "ops/index_state.h"
#include "ops/new_table_writer.h"
#include "ops/opened_table.h"
#include "ops/pack_hook.h"
#include "ops/record_copy.h"
#include "ops/stored_records.h"
#include "ops/table_files.h"
#include "table_api/table_api.h"

namespace tk::ops {
namespace {

// The temporary names of one pack; what still carries a name here when the pack ends
// was not renamed into place and is removed.
struct PackFiles {
    std::string table;
    std::string memo;
    std::string memoBackup;  // the original memo file's second name
    ~PackFiles()
    {
        for (const std::string* name : {&table, &memo, &memoBackup})
            if (!name->empty()) ::unlink(name->c_str());
    }
};

std::string DirectoryPart(const std::string& path)
{
    return path.substr(0, path.size() - path::LastComponent(path).size());
}

// A temporary name in `dir`, reserved by creating the file ("$$<n>.DBF" or "$$<n>").
Status ReserveName(const std::string& dir, bool table, std::string* out)
{
    if (dir.size() > size_t(kMaxPath)) return Status::Invalid();
    char name[kMaxPath + 1] = {};
    dir.copy(name, dir.size());
    // The name's room is had first: once the file is reserved nothing may fail before
    // the name is kept for its removal.
    std::string reserved;
    reserved.reserve(sizeof name);
    TK_TRY(table ? TempTableName(name, sizeof name) : TempFileName(name, sizeof name));
    reserved.assign(name);
    *out = std::move(reserved);
    return Status::Ok();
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
    TK_TRY(ReserveName(DirectoryPart(path), true, &files->table).WithCode(TK_ERR_FAILED));
    OpenedTable temp;
    TK_TRY(CreateExclusive(table, files->table.c_str(), &temp));
    if (HasMemoFile(temp.get()))
        files->memo =
            path::NewMemoPath(files->table, uint8_t(temp.get()->signature) == dbf::kSigFoxMemo);
    TK_TRY(CopyLiveRecords(table, temp.get(), packMemos).WithCode(TK_ERR_FAILED));
    KeepPermissions(table->tableFile.get(), temp.get()->tableFile.get());
    KeepPermissions(table->memoFile.get(), temp.get()->memoFile.get());
    return temp.Close();
}

// Puts the packed copy in place of the table (and, with packed memos, of its memo file).
Status ReplaceOriginals(const std::string& path, const std::string& memoPath, bool packMemos,
                        PackFiles* files)
{
    if (!packMemos || files->memo.empty()) {
        TK_TRY(os::RenameFile(files->table.c_str(), path.c_str()));
        files->table.clear();
        return os::SyncDirectoryOf(path.c_str());
    }
    std::string backup;
    TK_TRY(ReserveName(DirectoryPart(path), false, &backup));
    ::unlink(backup.c_str());
    TK_TRY(os::LinkFile(memoPath.c_str(), backup.c_str()));
    files->memoBackup = backup;
    TK_TRY(os::RenameFile(files->memo.c_str(), memoPath.c_str()));
    files->memo.clear();
    if (Status renamed = os::RenameFile(files->table.c_str(), path.c_str()); !renamed.ok()) {
        // The old table names blocks of the old memo file: it must come back.  Should
        // that fail too, its second name stays for whoever mends the files.
        if (!os::RenameFile(backup.c_str(), memoPath.c_str()).ok()) files->table.clear();
        files->memoBackup.clear();
        return renamed;
    }
    files->table.clear();
    return os::SyncDirectoryOf(path.c_str());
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

    DetachedIndexes indexes(table);
    PackFiles files;
    TK_TRY(BuildPackedCopy(table, path, carry, &files));
    TK_TRY(ReplaceOriginals(path, memoPath, carry, &files).WithCode(TK_ERR_FAILED));

    // The old handle names the replaced files; the packed table is opened in its place.
    indexes.OriginClosed();
    *handle = nullptr;
    (void)table_api::Close(table);
    DbfTable* reopened = nullptr;
    TK_TRY(table_api::Open(path.c_str(), TK_OPEN_EXCLUSIVE, &reopened));
    *handle = reopened;
    indexes.AttachTo(reopened);
    return RebuildOpenIndexes(reopened);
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
