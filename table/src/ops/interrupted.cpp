// Intent files and the finishing of interrupted operations (see interrupted.h).
#include "ops/interrupted.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "dbf/path.h"
#include "index/index_api.h"
#include "index/index_block.h"
#include "ops/index_state.h"
#include "ops/opened_table.h"
#include "ops/zap.h"
#include "os/file_handle.h"
#include "os/os.h"
#include "table_api/open_hook.h"

namespace tk::ops {
namespace {

// Appended to the whole table path, extension included: "d/A.DBF" has its intent in
// "d/A.DBF.intent".
constexpr char kIntentSuffix[] = ".intent";
constexpr char kFirstLine[] = "tabkit intent 1";
// Bounds both ReadWhole and DecodeIntent, so a huge file under an intent's name is not read into
// memory whole.
constexpr size_t kMaxIntentBytes = 16384;
constexpr size_t kMaxBareName = 255;
constexpr size_t kMaxKeyText = 1024;

// Counts the live IntentsIgnored objects of this thread. Above zero, FinishInterrupted and
// FinishForMissingTable do nothing, so opens made while finishing an operation do not start
// finishing it again.
thread_local int ignoreDepth = 0;

struct DirCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

// Returned for an intent whose text does not decode, and also when the files on disk match no
// stage of the replacement it describes.
constexpr Status kUnreadable = Status::Corrupt(TK_ERR_UNFINISHED);

// Guards against a torn or altered intent. It covers the text before the sum line, so EncodeIntent
// and DecodeIntent must feed it the same bytes.
uint64_t CheckSum(std::string_view text)
{
    uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Names read from an intent are joined to the table's directory; a slash would lead out of it, and
// a control character such as a newline would break the line format.
bool IsBareName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxBareName || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// A key takes one line of the intent, so it may hold no newline or other control character. Bytes
// from 0x80 up are accepted.
bool IsKeyText(const std::string& text)
{
    if (text.empty() || text.size() > kMaxKeyText) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// `ext` must be four characters in upper case, dot included, as only the name is folded: "a.dbf"
// matches ".DBF".
bool HasExtension(const std::string& name, const char* ext)
{
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - 4 + i])) != ext[i])
            return false;
    return true;
}

bool IsTableTemp(const std::string& name)
{
    return IsOperationTemp(name) && HasExtension(name, ".DBF");
}

bool IsMemoTemp(const std::string& name)
{
    return IsOperationTemp(name) && !HasExtension(name, ".DBF");
}

// Uses lstat and accepts regular files only, so a symbolic link gives no id, just as a missing
// file does.
std::optional<FileId> IdOfPath(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// A path without an id equals no FileId, so a missing file simply gives false.
bool Is(const std::string& path, const FileId& id)
{
    return IdOfPath(path) == id;
}

// Removes `path` when it is still the file `id`.
void RemoveIf(const std::string& path, const FileId& id)
{
    // The identity check spares a different file that has taken the name since the intent was
    // written.
    if (Is(path, id)) ::unlink(path.c_str());
}

// The lines of an intent: "key value", the value the rest of the line.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // Consumes a line only when its key matches; otherwise the position and `value` stay as they
    // were and the caller may try another key. For "index 1 B" the key "index" gives "1 B", while
    // "index-key B" does not match it, since a blank must follow the key. A last line without a
    // newline is refused.
    bool Next(const char* key, std::string* value)
    {
        if (at_ >= text_.size()) return false;
        const size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) return false;
        const std::string_view line = text_.substr(at_, end - at_);
        const size_t keyLength = std::strlen(key);
        if (line.size() <= keyLength || line.compare(0, keyLength, key) != 0 ||
            line[keyLength] != ' ')
            return false;
        value->assign(line.substr(keyLength + 1));
        at_ = end + 1;
        return true;
    }
    // Tests the key of the coming line without consuming it, for the groups of lines that may be
    // absent.
    bool Peek(const char* key) const
    {
        const size_t keyLength = std::strlen(key);
        return text_.size() > at_ + keyLength && text_.compare(at_, keyLength, key) == 0 &&
               text_[at_ + keyLength] == ' ';
    }
    bool AtEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    size_t at_ = 0;
};

bool ParseId(const std::string& text, FileId* out)
{
    unsigned long long device = 0, inode = 0;
    int used = 0;
    // %n gives the characters read, so anything after the second number is refused.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        std::sscanf(text.c_str(), "%llu %llu%n", &device, &inode, &used) != 2 ||
        size_t(used) != text.size())
        return false;
    out->device = dev_t(device);
    out->inode = ino_t(inode);
    // sscanf skips extra blanks and leading zeros, so the numbers are written back and compared:
    // "012 7" becomes "12 7" and fails. This form must stay the one IdText writes. `out` may have
    // been set even when the result is false.
    return std::to_string(device) + " " + std::to_string(inode) == text;
}

std::string IdText(const FileId& id)
{
    return std::to_string((unsigned long long)id.device) + " " +
           std::to_string((unsigned long long)id.inode);
}

Status ReadWhole(int fd, std::string* out)
{
    out->clear();
    char buffer[4096];
    uint64_t at = 0;
    for (;;) {
        const int64_t n = os::ReadAt(fd, buffer, sizeof buffer, at);
        if (n < 0) return Status::Io(TK_ERR_UNFINISHED);
        if (n == 0) return Status::Ok();
        out->append(buffer, size_t(n));
        at += uint64_t(n);
        // Checked after each block, so at most one buffer beyond the limit is ever held.
        if (out->size() > kMaxIntentBytes) return kUnreadable;
    }
}

// Opens the table exclusively with the indexes the intent names.  A named index
// another handle holds cannot be rebuilt now (-114); one that is gone is left gone; one
// that no longer opens (a rebuild of it was cut short) is made again from its key.
// `built` says which slots are new and need no rebuild.
Status OpenWithIndexes(const std::string& path, const std::vector<IntentIndex>& indexes,
                       OpenedTable* out, std::set<int16_t>* built)
{
    TK_TRY(out->Open(path.c_str(), TK_OPEN_EXCLUSIVE));
    const std::string dir = DirectoryPart(path);
    for (const IntentIndex& index : indexes) {
        const std::string file = dir + index.name;
        // Nothing is opened or made for an index file that is no longer there.
        if (!IdOfPath(file)) continue;
        if (index::Open(out->get(), file.c_str(), int16_t(index.kind)) >= 0) continue;
        if (HeldOpen(file)) return Status::Refused(TK_ERR_INDEX_WRITE);
        const int16_t slot =
            index::Create(out->get(), file.c_str(), index.expression.c_str(), int16_t(index.kind));
        if (slot < 0) return Status::Fail(TK_ERR_INDEX_WRITE);
        built->insert(slot);
    }
    return Status::Ok();
}

Status RebuildNamed(const std::string& path, const std::vector<IntentIndex>& indexes)
{
    // Slots in `built` are skipped because OpenWithIndexes has just made them from the records. A
    // failed rebuild does not stop the others, but it makes the whole call fail, and Finish then
    // keeps the intent for a later try.
    OpenedTable table;
    std::set<int16_t> built;
    TK_TRY(OpenWithIndexes(path, indexes, &table, &built));
    Status result = Status::Ok();
    for (int16_t s = 0; s < table.get()->slotCount && s < kMaxIndexSlots; ++s)
        if (table.get()->indexes[s] && table.get()->indexes[s]->open() && !built.count(s) &&
            !index::Reindex(table.get(), s).ok())
            result = Status::Fail(TK_ERR_INDEX_WRITE);
    TK_TRY(result);
    // On disk before the intent goes.
    TK_TRY(SyncTableFiles(table.get()));
    return table.Close();
}

// The renames of the pack or sort that are still to be made, by what each name holds
// now.
Status FinishReplace(const std::string& path, const Intent& intent)
{
    const std::string dir = DirectoryPart(path);
    const std::string tableTemp = dir + intent.tableTemp;
    const bool backup = intent.memo && intent.hasMemoOld;
    // ReplaceTableFiles renames the memo file first and the table last. A table name that already
    // holds the new file therefore means both renames were made, and only the memo file is
    // verified.
    if (!Is(path, intent.tableNew)) {
        // With the new table under neither name there is nothing left to finish from.
        if (!Is(tableTemp, intent.tableNew)) return kUnreadable;
        if (intent.memo) {
            const std::string target = dir + intent.memoTarget;
            const std::string temp = dir + intent.memoTemp;
            struct stat st {};
            // True while the memo name is as it was before the operation: it holds the old file
            // or, for a sort that found none, nothing at all.
            const bool oldThere =
                intent.hasMemoOld ? Is(target, intent.memoOld) : ::lstat(target.c_str(), &st) != 0;
            // Old memo file in place and the new one still under its temporary name: neither
            // rename was made, so both are made now, in the original order.
            if (oldThere && Is(temp, intent.memoNew)) {
                TK_TRY(os::RenameFile(temp.c_str(), target.c_str()));
            } else if (oldThere) {
                // The operation put the old memo file back itself (or took the new one
                // away) after a failed rename: it did not happen.
                RemoveIf(tableTemp, intent.tableNew);
                if (backup) RemoveIf(dir + intent.memoBackup, intent.memoOld);
                return Status::Ok();
            } else if (!Is(target, intent.memoNew)) {
                return kUnreadable;
            }
        }
        // Reached only when the memo name holds the new file or the operation has no memo file, so
        // the table never appears beside a memo file it does not belong to.
        TK_TRY(os::RenameFile(tableTemp.c_str(), path.c_str()));
        // The renames are made durable before the backup of the old memo file is removed below.
        TK_TRY(os::SyncDirectoryOf(path.c_str()));
    } else if (intent.memo && !Is(dir + intent.memoTarget, intent.memoNew)) {
        // The new table's memo fields point into the new memo file, so any other file under that
        // name ends the attempt.
        return kUnreadable;
    }
    // The old memo file is given up only here, once the new pair is in place.
    if (backup) RemoveIf(dir + intent.memoBackup, intent.memoOld);
    // A sort leaves the indexes of its destination alone.
    return intent.op == Intent::Op::Sort ? Status::Ok() : RebuildNamed(path, intent.indexes);
}

Status RedoZap(const std::string& path, const Intent& intent)
{
    // The intent of a zap records no temporaries and so no stage; the whole zap is run again with
    // its named indexes open.
    OpenedTable table;
    std::set<int16_t> built;
    TK_TRY(OpenWithIndexes(path, intent.indexes, &table, &built));
    TK_TRY(Zap(table.get()));
    return table.Close();
}

// Finishes the operation of the intent file `intentPath` of the table `path`.
Status Finish(const std::string& path, const std::string& intentPath)
{
    TempHold hold;
    // A refused hold is reported as an access error. If the hold failed otherwise and the intent
    // has vanished, there is nothing left to finish and the result is Ok.
    if (Status held = hold.Hold(intentPath); !held.ok()) {
        if (held.Is(Cause::Refused)) return Status::Refused(TK_ERR_ACCESS);
        return IdOfPath(intentPath) ? Status::Io(TK_ERR_UNFINISHED) : Status::Ok();
    }
    std::string text;
    TK_TRY(ReadWhole(hold.fd(), &text));
    Intent intent;
    TK_TRY(DecodeIntent(text, &intent));
    // The opens made below would otherwise find the same intent and come back here.
    IntentsIgnored ignored;
    TK_TRY(intent.op == Intent::Op::Zap ? RedoZap(path, intent) : FinishReplace(path, intent));
    // The intent goes last, after the work has succeeded, and only if its name still holds the
    // very file that was read through `hold`.
    struct stat own {};
    if (::fstat(hold.fd(), &own) == 0 && Is(intentPath, FileId{own.st_dev, own.st_ino}))
        ::unlink(intentPath.c_str());
    return os::SyncDirectoryOf(intentPath.c_str());
}

}  // namespace

std::string DirectoryPart(const std::string& path)
{
    // Keeps the trailing slash, so a bare name can be appended directly: "d/A.DBF" gives "d/" and
    // "A.DBF" gives "". Code that stats or lists the directory must turn the empty result into
    // ".".
    return path.substr(0, path.size() - path::LastComponent(path).size());
}

ReplacementFiles::~ReplacementFiles()
{
    // Removes whatever names are still recorded. ReplaceTableFiles keeps a file by setting
    // tableRenamed or clearing its name; after a success backupName is still set, so the old memo
    // file's second name goes here.
    if (!tableRenamed && !table.path().empty()) ::unlink(table.path().c_str());
    for (const std::string* name : {&memoName, &backupName})
        if (!name->empty()) ::unlink(name->c_str());
    if (!backupSlot.path().empty()) ::unlink(backupSlot.path().c_str());
}

namespace {

std::optional<FileId> IdOfName(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The intent of a replacement: its temporaries (and, for a memo file that is there,
// its second name, made here) and the indexes to rebuild.
Status PrepareIntent(const std::string& path, const std::string& memoPath, ReplacementFiles* files,
                     Intent* intent)
{
    // The intent stores bare names only; FinishReplace looks for them in the table's own
    // directory.
    intent->tableTemp = std::string(path::LastComponent(files->table.path()));
    const auto tableNew = IdOfName(files->table.path());
    if (!tableNew) return Status::Io();
    intent->tableNew = *tableNew;
    if (memoPath.empty() || files->memoName.empty()) return Status::Ok();
    const auto memoNew = IdOfName(files->memoName);
    if (!memoNew) return Status::Io();
    intent->memo = true;
    intent->memoTarget = std::string(path::LastComponent(memoPath));
    intent->memoTemp = std::string(path::LastComponent(files->memoName));
    intent->memoNew = *memoNew;
    struct stat st {};
    // A pack is taken to have an old memo file without looking, and the link below fails if there
    // is none. A sort may write to a destination that has none, so it looks.
    intent->hasMemoOld = intent->op != Intent::Op::Sort || ::lstat(memoPath.c_str(), &st) == 0;
    if (!intent->hasMemoOld) return Status::Ok();
    TK_TRY(files->backupSlot.Reserve(DirectoryPart(path), true));
    // Swaps the last three characters of the reserved name for the new memo file's type, so
    // "X.DBF" gives "X.FPT" or "X.DBT".
    const std::string& slot = files->backupSlot.path();
    std::string backup = slot.substr(0, slot.size() - 3) +
                         (path::LastComponent(files->memoName).ends_with("FPT") ? "FPT" : "DBT");
    // A number whose table name is free has no live memo name either.
    ::unlink(backup.c_str());
    // A second hard link keeps the old memo file alive when the rename replaces memoPath, and lets
    // it be put back without copying.
    TK_TRY(os::LinkFile(memoPath.c_str(), backup.c_str()));
    // Recorded only after the link exists, so from here on the destructor of `files` removes it.
    files->backupName = backup;
    const auto memoOld = IdOfName(memoPath);
    if (!memoOld) return Status::Io();
    intent->memoOld = *memoOld;
    intent->memoBackup = std::string(path::LastComponent(backup));
    return Status::Ok();
}

}  // namespace

Status ReplaceTableFiles(Intent::Op op, const std::string& path, const std::string& memoPath,
                         const std::vector<IntentIndex>& indexes, ReplacementFiles* files,
                         IntentRecord* record)
{
    // The order carries the recovery: the intent is on disk first, then the memo file is renamed,
    // then the table. A stop at any point leaves a state that FinishReplace can recognise from the
    // file ids.
    Intent intent;
    intent.op = op;
    intent.indexes = indexes;
    TK_TRY(PrepareIntent(path, memoPath, files, &intent));
    TK_TRY(record->Write(path, intent));
    if (intent.memo) {
        // Nothing has been replaced yet, so the intent is withdrawn and the destructor of `files`
        // clears the temporaries.
        if (Status renamed = os::RenameFile(files->memoName.c_str(), memoPath.c_str());
            !renamed.ok()) {
            (void)record->Remove();
            return renamed;
        }
        // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
        files->memoName.clear();
    }
    if (Status renamed = os::RenameFile(files->table.path().c_str(), path.c_str()); !renamed.ok()) {
        // The old table names blocks of the old memo file: it must come back.  A memo
        // file that was not there goes again.
        bool undone = true;
        // Renaming the backup over memoPath takes the new memo file away and restores the old one
        // in one step.
        if (intent.memo && intent.hasMemoOld)
            undone = os::RenameFile(files->backupName.c_str(), memoPath.c_str()).ok();
        else if (intent.memo)
            undone = Is(memoPath, intent.memoNew) && ::unlink(memoPath.c_str()) == 0;
        // Either the rename has used up this name, or the undo failed and the file must stay for
        // the intent; the destructor may not remove it in either case.
        files->backupName.clear();
        // When the undo failed, the intent stays and the table temporary is kept by the flag,
        // though it was not renamed. A later open then finds the new memo file in place and makes
        // the missing table rename.
        if (undone)
            (void)record->Remove();
        else
            files->tableRenamed = true;  // kept for the intent
        return renamed;
    }
    // From here the destructor leaves the table's former temporary name alone.
    files->tableRenamed = true;
    // The intent on disk finishes the renames should the directory not keep them.
    (void)SyncDirectoryQuietly(path);
    return Status::Ok();
}

Status SyncDirectoryQuietly(const std::string& path) noexcept
{
    // Being noexcept, it must turn anything thrown into a status, running out of memory kept apart
    // from the rest.
    try {
        return os::SyncDirectoryOf(path.c_str());
    } catch (const std::bad_alloc&) {
        return Status::NoMemory();
    } catch (...) {
        return Status::Io();
    }
}

std::string IntentPath(const std::string& tablePath)
{
    return tablePath + kIntentSuffix;
}

std::string EncodeIntent(const Intent& intent)
{
    // The order of the lines is part of the format: DecodeIntent asks for them one after another
    // and accepts no other order.
    std::string text = std::string(kFirstLine) + "\n";
    text += intent.op == Intent::Op::Pack   ? "op pack\n"
            : intent.op == Intent::Op::Sort ? "op sort\n"
                                            : "op zap\n";
    if (intent.op != Intent::Op::Zap) {
        text += "table-temp " + intent.tableTemp + "\n";
        text += "table-new " + IdText(intent.tableNew) + "\n";
        if (intent.memo) {
            // DecodeIntent demands the old memo lines of every pack, so they are written for one
            // even if hasMemoOld is unset.
            const bool old = intent.hasMemoOld || intent.op != Intent::Op::Sort;
            text += "memo-target " + intent.memoTarget + "\n";
            if (old) text += "memo-old " + IdText(intent.memoOld) + "\n";
            text += "memo-temp " + intent.memoTemp + "\n";
            text += "memo-new " + IdText(intent.memoNew) + "\n";
            if (old) text += "memo-backup " + intent.memoBackup + "\n";
        }
    }
    for (const IntentIndex& index : intent.indexes) {
        text += "index " + std::to_string(index.kind) + " " + index.name + "\n";
        text += "index-key " + index.expression + "\n";
    }
    char sum[40];
    // Sixteen hex digits padded with zeros, so a sum of 255 reads 00000000000000ff. The line takes
    // 21 characters and the terminator, well within the buffer.
    std::snprintf(sum, sizeof sum, "sum %016" PRIx64 "\n", CheckSum(text));
    return text + sum;
}

Status DecodeIntent(const std::string& text, Intent* out)
{
    // Takes the last "sum ", since a name or key earlier in the text may hold the same letters.
    const size_t sumAt = text.rfind("sum ");
    if (text.size() > kMaxIntentBytes || sumAt == std::string::npos ||
        text.find('\0') != std::string::npos)
        return kUnreadable;
    char expected[40];
    std::snprintf(expected, sizeof expected, "sum %016" PRIx64 "\n",
                  CheckSum(std::string_view(text).substr(0, sumAt)));
    // Compares up to the end of the text, so nothing may follow the sum line.
    if (text.compare(sumAt, std::string::npos, expected) != 0) return kUnreadable;
    Intent intent;
    std::string value;
    // The first line has 15 characters, and sizeof counts 16 with the terminator, which equals its
    // length with the newline. Requiring sumAt to be at least 16 also keeps the subtraction below
    // from wrapping.
    if (sumAt < sizeof kFirstLine ||
        text.compare(0, sizeof kFirstLine, std::string(kFirstLine) + "\n") != 0)
        return kUnreadable;
    Lines body(std::string_view(text).substr(sizeof kFirstLine, sumAt - sizeof kFirstLine));
    if (!body.Next("op", &value)) return kUnreadable;
    if (value == "pack" || value == "sort") {
        intent.op = value == "pack" ? Intent::Op::Pack : Intent::Op::Sort;
        std::string id;
        // The table temporary must look like one of the operations' own names, so that an intent
        // cannot have some other table renamed or removed.
        if (!body.Next("table-temp", &intent.tableTemp) || !IsTableTemp(intent.tableTemp) ||
            !body.Next("table-new", &id) || !ParseId(id, &intent.tableNew))
            return kUnreadable;
        // The memo lines are present together or not at all.
        if (body.Peek("memo-target")) {
            intent.memo = true;
            std::string oldId, newId;
            if (!body.Next("memo-target", &intent.memoTarget) || !IsBareName(intent.memoTarget))
                return kUnreadable;
            // Only a sort may replace a memo file that was not there.
            intent.hasMemoOld = intent.op == Intent::Op::Pack || body.Peek("memo-old");
            if ((intent.hasMemoOld &&
                 (!body.Next("memo-old", &oldId) || !ParseId(oldId, &intent.memoOld))) ||
                !body.Next("memo-temp", &intent.memoTemp) || !IsMemoTemp(intent.memoTemp) ||
                !body.Next("memo-new", &newId) || !ParseId(newId, &intent.memoNew) ||
                (intent.hasMemoOld &&
                 (!body.Next("memo-backup", &intent.memoBackup) || !IsMemoTemp(intent.memoBackup))))
                return kUnreadable;
        }
    } else if (value == "zap") {
        intent.op = Intent::Op::Zap;
    } else {
        return kUnreadable;
    }
    while (body.Next("index", &value)) {
        // The shortest value is a kind digit, a blank and one character, as in "0 A". More entries
        // than a table has slots are refused.
        if (value.size() < 3 || (value[0] != '0' && value[0] != '1') || value[1] != ' ' ||
            intent.indexes.size() >= size_t(kMaxIndexSlots))
            return kUnreadable;
        IntentIndex index{value[0] - '0', value.substr(2), ""};
        if (!IsBareName(index.name) || !body.Next("index-key", &index.expression) ||
            !IsKeyText(index.expression))
            return kUnreadable;
        intent.indexes.push_back(std::move(index));
    }
    // An unknown, repeated or misplaced line stops the loop above and is caught here. `out` is
    // assigned only after this check, so a failed decode leaves it untouched.
    if (!body.AtEnd()) return kUnreadable;
    *out = std::move(intent);
    return Status::Ok();
}

std::vector<IntentIndex> IndexesBeside(const std::string& tablePath, const DbfTable* table)
{
    std::vector<IntentIndex> found;
    struct stat tableDir {};
    const std::string dir = DirectoryPart(tablePath);
    // Directories are compared by device and inode further down, because two spellings of a path,
    // such as "" and "./", can mean the same one.
    if (::stat(dir.empty() ? "." : dir.c_str(), &tableDir) != 0) return found;
    for (int s = 0; s < kMaxIndexSlots; ++s) {
        const auto& block = table->indexes[s];
        if (!block || !block->open()) continue;
        const std::string indexDir = DirectoryPart(block->path);
        struct stat st {};
        // An intent holds bare names, so an index kept in another directory cannot be recorded and
        // is left out.
        if (::stat(indexDir.empty() ? "." : indexDir.c_str(), &st) != 0 ||
            st.st_dev != tableDir.st_dev || st.st_ino != tableDir.st_ino)
            continue;
        IntentIndex index{block->kind, std::string(path::LastComponent(block->path)),
                          block->expression};
        // An entry that DecodeIntent would refuse is dropped here, as it would make the whole
        // intent unreadable.
        if (IsBareName(index.name) && IsKeyText(index.expression))
            found.push_back(std::move(index));
    }
    return found;
}

Status IntentRecord::Write(const std::string& tablePath, const Intent& intent)
{
    const std::string text = EncodeIntent(intent);
    std::string target = IntentPath(tablePath);
    // The text is written under a reserved temporary name, flushed and then renamed, so the
    // intent's name never shows a partly written file.
    TK_TRY(hold_.Reserve(DirectoryPart(tablePath), true));
    // A short write counts as a failure, and the flush is tried only after a full one.
    Status written = os::WriteAt(hold_.fd(), text.data(), text.size(), 0) == int64_t(text.size())
                         ? os::Flush(hold_.fd())
                         : Status::Io();
    if (written.ok()) written = os::RenameFile(hold_.path().c_str(), target.c_str());
    if (!written.ok()) {
        ::unlink(hold_.path().c_str());
        hold_.Release();
        return written.WithCode(TK_ERR_FAILED);
    }
    // Set only once the intent has its final name: a non-empty path_ tells Remove that there is a
    // file to take away.
    path_ = std::move(target);
    // Without a durable name the intent could be lost in a crash, so it is withdrawn and the
    // caller stops before replacing anything.
    if (Status synced = SyncDirectoryQuietly(path_); !synced.ok()) {
        (void)Remove();
        return synced;
    }
    return Status::Ok();
}

Status IntentRecord::Remove()
{
    if (path_.empty()) return Status::Ok();
    // path_ is emptied first, so a second call does nothing and returns Ok.
    const std::string path = std::move(path_);
    path_.clear();
    const bool removed = ::unlink(path.c_str()) == 0;
    // Released only after the unlink, so the hold lasts as long as the name is there.
    hold_.Release();
    return removed ? SyncDirectoryQuietly(path) : Status::Io();
}

IntentsIgnored::IntentsIgnored()
{
    // A count rather than a flag, so that nested objects work: the intents are heeded again when
    // the outermost one goes.
    ++ignoreDepth;
}
IntentsIgnored::~IntentsIgnored()
{
    --ignoreDepth;
}

namespace {

// Directories whose last pass found nothing to remove, by their modification time
// then: no temporary can have appeared in one whose time is still that.
struct CleanDirectory {
    dev_t device;
    ino_t inode;
    struct timespec modified;
};
// Guards cleanDirectories, which all threads share; KnownClean and RememberClean each lock it for
// their whole run.
std::mutex cleanMutex;
std::vector<CleanDirectory> cleanDirectories;
constexpr size_t kMaxCleanDirectories = 32;

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool KnownClean(const struct stat& dir)
{
    std::lock_guard<std::mutex> guard(cleanMutex);
    for (const CleanDirectory& d : cleanDirectories)
        if (d.device == dir.st_dev && d.inode == dir.st_ino)
            return SameTime(d.modified, dir.st_mtim);
    return false;
}

void RememberClean(const struct stat& dir)
{
    std::lock_guard<std::mutex> guard(cleanMutex);
    for (CleanDirectory& d : cleanDirectories)
        if (d.device == dir.st_dev && d.inode == dir.st_ino) {
            d.modified = dir.st_mtim;
            return;
        }
    // The list stays at 32 entries at most; the one added first makes room.
    if (cleanDirectories.size() >= kMaxCleanDirectories)
        cleanDirectories.erase(cleanDirectories.begin());
    cleanDirectories.push_back({dir.st_dev, dir.st_ino, dir.st_mtim});
}

// The temporaries the intent file `path` names, or false when it cannot be read.
bool NamesIn(const std::string& path, std::set<std::string>* names)
{
    const os::File file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // An intent that vanished after the listing names nothing and counts as read; any other
    // failure to open it counts as unreadable.
    if (!file.isOpen()) return errno == ENOENT;
    std::string text;
    Intent intent;
    if (!ReadWhole(file.get(), &text).ok() || !DecodeIntent(text, &intent).ok()) return false;
    // The fields an intent does not use, such as all three for a zap, are empty and are skipped.
    for (const std::string* temp : {&intent.tableTemp, &intent.memoTemp, &intent.memoBackup})
        if (!temp->empty()) names->insert(*temp);
    return true;
}

}  // namespace

void RemoveStaleTempsBeside(const std::string& tablePath)
{
    // An operation opening its own temporary table is not yet holding its memo file.
    if (IsOperationTemp(std::string(path::LastComponent(tablePath)))) return;
    const std::string dir = DirectoryPart(tablePath);
    struct stat before {};
    // The time is taken before the listing, so a file added while the directory is read changes
    // the time and RememberClean's entry no longer matches.
    if (::stat(dir.empty() ? "." : dir.c_str(), &before) != 0 || KnownClean(before)) return;
    std::vector<std::string> intents, temps, work;
    {
        const std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.empty() ? "." : dir.c_str()));
        if (!listing) return;
        const size_t suffix = sizeof kIntentSuffix - 1;
        while (const dirent* entry = ::readdir(listing.get())) {
            std::string name(entry->d_name);
            // Temporaries are tested first, so a name that would fit more than one group is
            // handled as a temporary.
            if (IsOperationTemp(name))
                temps.push_back(std::move(name));
            else if (IsIndexWorkFile(name))
                work.push_back(std::move(name));
            else if (name.size() > suffix &&
                     name.compare(name.size() - suffix, suffix, kIntentSuffix) == 0)
                intents.push_back(std::move(name));
        }
    }
    // Only a pass that found nothing is remembered. After one with candidates the directory is
    // listed again next time, since some may have been held and left.
    if (temps.empty() && work.empty()) {
        RememberClean(before);
        return;
    }
    // A temporary an intent names may be all that finishes its operation; should an
    // intent not be readable, none is removed.
    std::set<std::string> keep;
    bool readable = true;
    // NamesIn stands before `readable` in the condition so that every intent is read even after
    // one has failed.
    for (const std::string& intent : intents) readable = NamesIn(dir + intent, &keep) && readable;
    for (const std::string& temp : temps)
        if (readable && !keep.count(temp)) (void)RemoveIfUnheld(dir + temp, true);
    // Work files are removed even when an intent could not be read, because intents never name
    // them.
    for (const std::string& file : work) (void)RemoveIfUnheld(dir + file, false);
}

bool FinishForMissingTable(const std::string& path)
{
    if (ignoreDepth > 0) return false;
    const std::string intentPath = IntentPath(path);
    struct stat st {};
    // Acts only when the table's name is gone while its intent is there. True means the operation
    // was finished, so the table can be looked for again.
    if (::lstat(path.c_str(), &st) == 0 || ::lstat(intentPath.c_str(), &st) != 0) return false;
    return Finish(path, intentPath).ok();
}

Status FinishInterrupted(const std::string& path, DbfTable* table)
{
    if (ignoreDepth > 0) return Status::Ok();
    const std::string intentPath = IntentPath(path);
    struct stat st {};
    // The usual case: without an intent the open costs one lstat here, and only an exclusive open
    // goes on to look for stale temporaries.
    if (::lstat(intentPath.c_str(), &st) != 0) {
        if (table->openMode == TK_OPEN_EXCLUSIVE) RemoveStaleTempsBeside(path);
        return Status::Ok();
    }
    // The operation's own files are changed only with the table file closed here.
    (void)table->tableFile.Reset();
    // Finish opens the table exclusively itself and may put another file under its name, so the
    // handle closed above could not have been kept.
    const Status finished = Finish(path, intentPath);
    os::FileHandle file = os::kNoFile;
    // Reopened in the same mode even when the finishing failed, so the table has its handle back
    // if the file can be opened. The finishing's status is reported before the reopening's.
    const Status reopened = os::OpenFile(path.c_str(), table->openMode, os::FileRole::Table, &file);
    (void)table->tableFile.Reset(file);
    TK_TRY(finished);
    TK_TRY(reopened);
    // Runs after the finishing, when the intent has gone and no longer protects the temporaries it
    // named.
    if (table->openMode == TK_OPEN_EXCLUSIVE) RemoveStaleTempsBeside(path);
    return Status::Ok();
}

}  // namespace tk::ops

namespace tk::open_hook {

// Both functions of this namespace only forward to tk::ops, so the checks for ignored intents
// apply here as well.
Status FinishInterrupted(const std::string& path, DbfTable* table)
{
    return ops::FinishInterrupted(path, table);
}

bool FinishForMissingTable(const std::string& path)
{
    return ops::FinishForMissingTable(path);
}

}  // namespace tk::open_hook
