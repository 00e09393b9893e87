// The sorted copy of a table: the records from the current one to the last, in physical
// order, each made into a sort record of its keys and its whole record image, sorted
// (in memory when they fit, else through work files beside the destination), and
// written in that order to a new table of the same structure, deletion flags and memo
// texts included.  The new table is built under temporary names beside the destination
// ("$$<n>.DBF" and its memo file, the names of the engine's temporary tables, held
// while the sort runs) and renamed into place only once it is complete and on disk: a
// sort that fails leaves no destination, or an existing one as it was.  A process killed
// before the renames leaves the temporaries, which the next sort or exclusive open there
// removes; the renames follow an intent beside the destination, so that one killed
// between them is finished by the next open of the destination (see ops/interrupted.h).
//
// Sort record: the keys, each in an order-preserving form, then the record image.
//   C, D and other fields  their stored bytes (a blank date sorts before every date)
//   N and F fields         9 bytes: 0 and zeros for a blank field, else 1 and the value's
//                          IEEE bits, big-endian, the sign bit flipped for a positive
//                          value and every bit for a negative one
//   descending keys        every byte of the key complemented
// The sort is stable, so records of equal keys keep their physical order.
#include "ops/table_sort.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "base/c_guard.h"
#include "convert/convert.h"
#include "dbf/header.h"
#include "dbf/path.h"
#include "ops/create_from.h"
#include "ops/index_state.h"
#include "ops/interrupted.h"
#include "ops/new_table_writer.h"
#include "ops/record_copy.h"
#include "ops/stored_records.h"
#include "ops/table_files.h"
#include "settings/settings.h"
#include "sort/memory_sort.h"
#include "sort/record_file_sort.h"
#include "sort/scratch_file.h"

namespace tk::ops {
namespace {

constexpr int kMaxKeys = 10;
constexpr size_t kNumberKeyWidth = 9;
constexpr size_t kReadChunkBytes = size_t(1) << 20;
// Sort records kept in memory before they go to a work file.  A larger sort makes its
// runs larger too, so that it never holds more than kMaxRuns work files open at once
// however large the table.
std::atomic<size_t> memoryBudget{size_t(32) << 20};
constexpr uint64_t kMaxRuns = 16;

constexpr Status kSortFailed = Status::Fail(TK_ERR_SORT);

struct SortKey {
    int16_t field;
    bool numeric;
    bool descending;
    size_t width;  // bytes in the sort record
};

bool IsNumeric(char type)
{
    return type == 'N' || type == 'F';
}

void EncodeNumber(const uint8_t* bytes, size_t width, uint8_t* out)
{
    std::memset(out, 0, kNumberKeyWidth);
    if (std::all_of(bytes, bytes + width, [](uint8_t c) { return c == ' '; })) return;
    double value =
        ParseDecimalNumber(std::string_view(reinterpret_cast<const char*>(bytes), width), nullptr);
    if (value == 0.0) value = 0.0;  // -0 sorts with 0
    uint64_t bits = std::bit_cast<uint64_t>(value);
    bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
    out[0] = 1;
    for (int i = 0; i < 8; ++i) out[1 + i] = uint8_t(bits >> (56 - 8 * i));
}

// Builds the sort record of the record image `record`.
void EncodeSortRecord(const DbfTable* table, const std::vector<SortKey>& keys,
                      const uint8_t* record, uint8_t* out)
{
    for (const SortKey& key : keys) {
        const uint8_t* bytes = record + table->fieldOffsets[size_t(key.field)];
        if (key.numeric)
            EncodeNumber(bytes, size_t(table->fields[size_t(key.field)].width), out);
        else
            std::memcpy(out, bytes, key.width);
        if (key.descending)
            for (size_t i = 0; i < key.width; ++i) out[i] = uint8_t(~out[i]);
        out += key.width;
    }
    std::memcpy(out, record, size_t(uint16_t(table->recordLength)));
}

Status CheckKeys(const DbfTable* table, const int16_t* fields, int16_t keyCount,
                 const int16_t* descending, std::vector<SortKey>* keys)
{
    const int k = std::min<int>({std::max<int>(keyCount, 0), kMaxKeys, table->fieldCount});
    if (k > 0 && fields == nullptr) return Status::Invalid(TK_ERR_NO_FIELD);
    for (int i = 0; i < k; ++i) {
        const int16_t f = fields[i];
        if (f < 0 || f >= table->fieldCount) return Status::Invalid(TK_ERR_NO_FIELD);
        const FldDef& def = table->fields[size_t(f)];
        if (def.type == 'M' || def.type == 'L') return Status::Invalid(TK_ERR_NO_FIELD);
        const bool numeric = IsNumeric(def.type);
        keys->push_back({f, numeric, descending != nullptr && descending[i] == 1,
                         numeric ? kNumberKeyWidth : size_t(def.width)});
    }
    return Status::Ok();
}

// The sort records, in memory until they pass the budget, then in a work file.
class SortInput {
public:
    SortInput(size_t recordSize, std::string dir) : size_(recordSize), dir_(std::move(dir)) {}

    uint8_t* Next()
    {
        memory_.resize(memory_.size() + size_);
        return memory_.data() + memory_.size() - size_;
    }
    // Sends the records gathered so far to the work file once they fill the budget.
    Status Settle()
    {
        if (memory_.size() < memoryBudget.load()) return Status::Ok();
        if (!spilled_) TK_TRY(file_.Create(dir_, "_dbs"));
        spilled_ = true;
        return Flush();
    }
    Status Flush()
    {
        if (!spilled_ || memory_.empty()) return Status::Ok();
        if (os::WriteAt(file_.handle(), memory_.data(), memory_.size(), written_) !=
            int64_t(memory_.size()))
            return Status::Io();
        written_ += memory_.size();
        memory_.clear();
        return Status::Ok();
    }
    bool spilled() const { return spilled_; }
    std::vector<uint8_t>& memory() { return memory_; }
    sort::ScratchFile& file() { return file_; }
    uint64_t bytes() const { return written_ + memory_.size(); }

private:
    size_t size_;
    std::string dir_;
    std::vector<uint8_t> memory_;
    sort::ScratchFile file_;
    bool spilled_ = false;
    uint64_t written_ = 0;
};

// Gathers the sort records of the records from `first` on; SET DELETED hides deleted ones.
Status GatherRecords(DbfTable* table, int32_t first, const std::vector<SortKey>& keys,
                     SortInput* input)
{
    const bool hideDeleted = settings::Deleted();
    return ForEachStoredRecord(table, first, [&](const uint8_t* record) {
        if (hideDeleted && record[0] == dbf::kDeletedFlag) return Status::Ok();
        EncodeSortRecord(table, keys, record, input->Next());
        return input->Settle();
    });
}

// Writes the sorted records to the destination, memo texts carried.
class SortedWriter {
public:
    SortedWriter(DbfTable* source, DbfTable* dest, size_t keyWidth)
        : source_(source), dest_(dest), keyWidth_(keyWidth), writer_(dest)
    {
        for (int i = 0; HasMemoFile(source) && i < source->fieldCount; ++i)
            if (source->fields[size_t(i)].type == 'M') memoFields_.push_back(i);
    }
    Status Add(const uint8_t* sortRecord)
    {
        const uint8_t* record = sortRecord + keyWidth_;
        uint8_t* out = writer_.Next();
        std::memcpy(out, record, size_t(uint16_t(dest_->recordLength)));
        for (int f : memoFields_)
            TK_TRY(CarryMemo(dest_, out, source_, record, f, text_).WithCode(TK_ERR_SORT));
        return writer_.Commit();
    }
    Status Finish() { return writer_.Finish(); }

private:
    DbfTable* source_;
    DbfTable* dest_;
    size_t keyWidth_;
    NewTableWriter writer_;
    std::vector<int> memoFields_;
    std::string text_;
};

Status WriteSorted(SortInput& input, const sort::RecordLayout& layout, SortedWriter& out,
                   const std::string& dir)
{
    const size_t size = layout.recordSize;
    if (!input.spilled()) {
        std::vector<uint8_t>& records = input.memory();
        TK_TRY(sort::SortRecordsInMemory(records.data(), records.size() / size, layout)
                   .WithCode(TK_ERR_SORT));
        for (size_t at = 0; at < records.size(); at += size) TK_TRY(out.Add(records.data() + at));
        return out.Finish();
    }
    TK_TRY(input.Flush());
    const uint64_t total = input.bytes();
    const size_t buffer = std::max<size_t>(
        {memoryBudget.load(), size_t(total / kMaxRuns + 1), size * sort::kMinBufferRecords});
    sort::ScratchFile sorted;
    if (!sorted.Create(dir, "_dbs").ok() ||
        !sort::SortFile(input.file().handle(), sorted.handle(), buffer, layout, dir).ok())
        return kSortFailed;
    input.file().Remove();
    std::vector<uint8_t> chunk(std::max<size_t>(1, kReadChunkBytes / size) * size);
    for (uint64_t at = 0; at < total;) {
        const size_t want = size_t(std::min<uint64_t>(chunk.size(), total - at));
        if (os::ReadAt(sorted.handle(), chunk.data(), want, at) != int64_t(want))
            return kSortFailed;
        for (size_t i = 0; i < want; i += size) TK_TRY(out.Add(chunk.data() + i));
        at += want;
    }
    return out.Finish();
}

// Renames the complete sorted table (and its memo file) to `path`, through an intent
// beside it that the next open of `path` finishes should the sort be killed between
// the renames.  An existing destination is held with an exclusive share until it is
// replaced, so that no one has it open meanwhile (when someone has, the sort is refused
// as the create would be).
Status PutInPlace(const std::string& path, bool foxpro, ReplacementFiles* files)
{
    os::File held;
    if (::access(path.c_str(), F_OK) == 0) {
        os::FileHandle handle = os::kNoFile;
        if (!os::OpenFile(path.c_str(), TK_OPEN_EXCLUSIVE, os::FileRole::Table, &handle).ok())
            return kSortFailed;
        (void)held.Reset(handle);
    }
    const std::string memoPath =
        files->memoName.empty() ? "" : path::ExistingMemoPath(path, foxpro);
    IntentRecord record;
    TK_TRY(ReplaceTableFiles(Intent::Op::Sort, path, memoPath, {}, files, &record)
               .WithCode(TK_ERR_SORT));
    return record.Remove().WithCode(TK_ERR_SORT);
}

// Writes the sorted records into a new table under a held temporary name, complete and
// on disk, then puts it in place.
Status BuildAndReplace(DbfTable* table, const std::string& path, SortInput& input,
                       const sort::RecordLayout& layout, size_t keyWidth, const std::string& dir)
{
    ReplacementFiles files;
    TK_TRY(files.table.Reserve(DirectoryPart(path), true).WithCode(TK_ERR_SORT));
    OpenedTable dest;
    TK_TRY(CreateExclusive(table, files.table.path().c_str(), &dest));
    const bool foxpro = uint8_t(dest.get()->signature) == dbf::kSigFoxMemo;
    if (HasMemoFile(dest.get())) {
        files.memoName = path::NewMemoPath(files.table.path(), foxpro);
        TK_TRY(files.memo.Hold(files.memoName).WithCode(TK_ERR_SORT));
    }
    SortedWriter out(table, dest.get(), keyWidth);
    TK_TRY(WriteSorted(input, layout, out, dir));
    if (dest.get()->memoFile.isOpen())
        TK_TRY(os::Flush(dest.get()->memoFile.get()).WithCode(TK_ERR_SORT));
    TK_TRY(dest.Close());
    // What the close wrote goes to disk before any name points at the new table.
    TK_TRY(os::Flush(files.table.fd()).WithCode(TK_ERR_SORT));
    return PutInPlace(path, foxpro, &files);
}

Status Sort(DbfTable* table, const char* name, const int16_t* fields, int16_t keyCount,
            const int16_t* descending)
{
    if (table == nullptr) return Status::Invalid();
    if (table->openMode != TK_OPEN_EXCLUSIVE) return Status::Fail(TK_ERR_NOT_EXCLUSIVE);
    SlotsSuspended slots(table, -1);
    (void)HeaderReload(table);
    if (table->recordCount == 0) return Status::Ok();
    std::vector<SortKey> keys;
    TK_TRY(CheckKeys(table, fields, keyCount, descending, &keys));
    const auto path = path::TablePath(name);
    if (!path) return kSortFailed;
    // The source's own files are never the destination (they would be renamed over).
    TK_TRY(CheckNewNames(table, *path, TK_ERR_SORT));
    RemoveStaleTempsBeside(*path);
    size_t keyWidth = 0;
    for (const SortKey& key : keys) keyWidth += key.width;
    sort::RecordLayout layout;
    layout.recordSize = keyWidth + size_t(uint16_t(table->recordLength));
    layout.keyOffset = 0;
    layout.keyLength = keyWidth;

    // The sort starts from the current record as it is stored; a buffer that holds no
    // record (past the end) starts nowhere.
    const std::string dir = sort::DirectoryOf(*path);
    SortInput input(layout.recordSize, dir);
    const int32_t first = table->noRecord ? table->recordCount + 1 : table->recno;
    TK_TRY(GatherRecords(table, first, keys, &input).WithCode(TK_ERR_SORT));

    return BuildAndReplace(table, *path, input, layout, keyWidth, dir);
}

}  // namespace

size_t SetTableSortBudget(size_t bytes)
{
    return memoryBudget.exchange(bytes);
}

}  // namespace tk::ops

extern "C" {

TABKIT_API int32_t DbfSort(DbfTable* table, const char* name, const int16_t* fields,
                           int16_t keyCount, const int16_t* descending)
{
    return tk::Guard<int32_t>(TK_ERR_NO_MEMORY, [&] {
        return int32_t(tk::ops::Sort(table, name, fields, keyCount, descending).code());
    });
}

}  // extern "C"
