// Appending from and copying to other tables and text files.
//
// Records are visited as the cursor reaches them from the top (the current index's
// order, SET DELETED applied), and only those that existed when the operation began:
// records appended meanwhile, by this operation or anyone, are not met again.  Table
// copies leave out records marked deleted whatever SET DELETED says; text copies write
// them unless SET DELETED hides them.  Every record goes to the destination through one
// record append, which keeps the destination's open indexes in step.  The first failed
// read or write ends the operation with -1; what was written stays.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/c_guard.h"
#include "cursor/cursor.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "ops/create_from.h"
#include "ops/opened_table.h"
#include "ops/record_copy.h"
#include "ops/table_files.h"
#include "ops/text_format.h"

namespace tk::ops {
namespace {

enum CopyType : int32_t { kTableByName = 0, kSdf = 1, kDelimited = 2, kTableByHandle = 3 };

constexpr Status kUnavailable = Status::Fail(TK_ERR_BAD_HANDLE);
constexpr size_t kTextFlushBytes = size_t(256) << 10;

bool KnownType(int32_t type)
{
    return type >= kTableByName && type <= kTableByHandle;
}

// Runs `each` on the record image of every record the visit reaches (see above).
template <class Each>
Status Visit(DbfTable* table, Each&& each)
{
    (void)HeaderReload(table);
    const int32_t last = table->recordCount;
    const bool natural = table->currentSlot < 0;
    if (!cursor::Top(table).ok()) return Status::Fail();
    while (!table->noRecord) {
        if (table->recno <= last)
            TK_TRY(each(table->record.data()));
        else if (natural)
            break;
        const SkipStatus step = cursor::Skip(table, 1);
        if (step == TK_SKIP_MOVED) continue;
        if (step == TK_SKIP_BOTTOM || step == TK_SKIP_TOP) break;
        return Status::Fail();
    }
    return Status::Ok();
}

// Copies the live records of `from` into `to`, fields matched by name.
Status CopyRecords(DbfTable* from, DbfTable* to, int32_t* count)
{
    if (ShareFiles(from, to)) return kUnavailable;
    const std::vector<FieldCopy> plan = PlanFieldCopies(to, from);
    std::string memoText;
    RecordAppender out(to);
    TK_TRY(Visit(from, [&](const uint8_t* record) {
        if (record[0] == dbf::kDeletedFlag) return Status::Ok();
        TK_TRY(FillRecord(to, from, record, plan, memoText).WithCode(TK_ERR_FAILED));
        TK_TRY(out.Add());
        ++*count;
        return Status::Ok();
    }));
    return out.Finish().WithCode(TK_ERR_FAILED);
}

// The destination table of a copy by name: an existing file of the name (in any case of
// its last component) is appended to, else a table of the source's structure is made,
// unless its memo file would be one the source holds (checked before it is made).  The
// name gets ".Dbf" when it has no extension before either is tried.
Status OpenDestination(DbfTable* source, const char* name, OpenedTable* out)
{
    const auto path = path::TablePath(name);
    if (!path) return kUnavailable;
    int16_t status = 0;
    if (const auto existing = path::ExistingInAnyCase(*path)) {
        (void)out->Open(existing->c_str(), TK_OPEN_SHARED);
    } else {
        TK_TRY(CheckNewNames(source, *path, TK_ERR_BAD_HANDLE));
        out->Reset(CreateFromHandle(source, path->c_str(), &status));
    }
    return out->get() != nullptr ? Status::Ok() : kUnavailable;
}

class TextFile {
public:
    ~TextFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // Opens `name` for writing without truncating it first, so that a file of the
    // table's own is refused before any byte of it is lost.
    Status Create(const char* name, const DbfTable* table)
    {
        if (name == nullptr) return kUnavailable;
        TK_TRY(Take(::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666), table));
        return ::ftruncate(fd_, 0) == 0 ? Status::Ok() : kUnavailable;
    }
    Status Open(const char* name, const DbfTable* table)
    {
        if (name == nullptr) return kUnavailable;
        return Take(::open(name, O_RDONLY | O_CLOEXEC), table);
    }
    int fd() const { return fd_; }
    Status Close()
    {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 ? Status::Ok() : Status::Io();
    }

private:
    Status Take(int fd, const DbfTable* table)
    {
        fd_ = fd;
        if (fd_ < 0) return kUnavailable;
        const auto id = IdOf(fd_);
        return id && !HoldsFile(table, *id) ? Status::Ok() : kUnavailable;
    }
    int fd_ = -1;
};

Status WriteText(int fd, std::string& text)
{
    if (!text.empty() && os::Write(fd, text.data(), text.size()) != int64_t(text.size()))
        return Status::Io();
    text.clear();
    return Status::Ok();
}

Status CopyToText(DbfTable* from, const char* name, int32_t type, const char* delimiterText,
                  int32_t* count)
{
    TextFile file;
    TK_TRY(file.Create(name, from));
    const TextLayout layout = LayoutOf(from);
    const std::string delimiter = CopyDelimiter(delimiterText);
    std::string text;
    TK_TRY(Visit(from, [&](const uint8_t* record) {
        if (type == kSdf)
            AppendSdfLine(layout, record, text);
        else
            AppendDelimitedLine(layout, delimiter, record, text);
        ++*count;
        return text.size() >= kTextFlushBytes ? WriteText(file.fd(), text) : Status::Ok();
    }));
    TK_TRY(WriteText(file.fd(), text));
    return file.Close();
}

Status AppendFromText(DbfTable* to, const char* name, int32_t type, const char* delimiterText,
                      int32_t* count)
{
    TextFile file;
    TK_TRY(file.Open(name, to));
    const TextLayout layout = LayoutOf(to);
    const std::string delimiter = AppendDelimiter(delimiterText);
    LineReader reader(file.fd());
    RecordAppender out(to);
    std::string line;
    for (;;) {
        const LineReader::Result got = reader.Next(line);
        if (got == LineReader::Result::End) return out.Finish().WithCode(TK_ERR_FAILED);
        if (got == LineReader::Result::Failed) return Status::Io();
        uint8_t* record = to->record.data();
        std::memset(record, ' ', to->record.size());
        if (type == kSdf)
            ParseSdfLine(layout, line, record);
        else
            ParseDelimitedLine(layout, delimiter, line, record);
        TK_TRY(out.Add());
        ++*count;
    }
}

Status CopyTo(DbfTable* from, const void* target, int32_t type, const char* delimiter,
              int32_t* count)
{
    if (from == nullptr) return Status::Invalid();
    (void)HeaderReload(from);
    if (from->recordCount == 0) return Status::Ok();
    if (!KnownType(type)) return Status::Invalid(TK_ERR_APPEND_TYPE);
    const char* name = static_cast<const char*>(target);
    if (type == kSdf || type == kDelimited) return CopyToText(from, name, type, delimiter, count);
    if (type == kTableByHandle) {
        auto* to = static_cast<DbfTable*>(const_cast<void*>(target));
        return to != nullptr ? CopyRecords(from, to, count) : kUnavailable;
    }
    OpenedTable to;
    TK_TRY(OpenDestination(from, name, &to));
    TK_TRY(CopyRecords(from, to.get(), count));
    return to.Close();
}

Status AppendFrom(DbfTable* to, const void* source, int32_t type, const char* delimiter,
                  int32_t* count)
{
    if (to == nullptr) return Status::Invalid();
    if (!KnownType(type)) return Status::Invalid(TK_ERR_APPEND_TYPE);
    const char* name = static_cast<const char*>(source);
    if (type == kSdf || type == kDelimited) return AppendFromText(to, name, type, delimiter, count);
    if (type == kTableByHandle) {
        auto* from = static_cast<DbfTable*>(const_cast<void*>(source));
        return from != nullptr ? CopyRecords(from, to, count) : kUnavailable;
    }
    const auto path = path::TablePath(name);
    const auto existing = path ? path::ExistingInAnyCase(*path) : std::nullopt;
    if (!existing) return kUnavailable;
    OpenedTable from;
    if (!from.Open(existing->c_str(), TK_OPEN_READONLY).ok()) return kUnavailable;
    return CopyRecords(from.get(), to, count);
}

// The count, or the status of a failure.
template <class Operation>
int32_t Counted(Operation&& operation)
{
    int32_t count = 0;
    const Status status = operation(&count);
    return status.ok() ? count : status.code();
}

}  // namespace
}  // namespace tk::ops

extern "C" {

TABKIT_API int32_t DbfCopyTo(DbfTable* table, const void* target, int32_t type,
                             const char* delimiter)
{
    return tk::Guard<int32_t>(TK_ERR_NO_MEMORY, [&] {
        return tk::ops::Counted(
            [&](int32_t* n) { return tk::ops::CopyTo(table, target, type, delimiter, n); });
    });
}

TABKIT_API int32_t DbfAppendFrom(DbfTable* table, const void* source, int32_t type,
                                 const char* delimiter)
{
    return tk::Guard<int32_t>(TK_ERR_NO_MEMORY, [&] {
        return tk::ops::Counted(
            [&](int32_t* n) { return tk::ops::AppendFrom(table, source, type, delimiter, n); });
    });
}

}  // extern "C"
