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
Status BuildPackedCopy(DbfTable* table, const std::string& path, bool packMemos,
                       ReplacementFiles* files)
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
    ReplacementFiles files;
    IntentRecord record;
    TK_TRY(BuildPackedCopy(table, path, carry, &files));
    if (Status replaced = ReplaceTableFiles(Intent::Op::Pack, path, carry ? memoPath : "", named,
                                            &files, &record);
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
