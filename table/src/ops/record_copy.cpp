// Record copies between tables (see record_copy.h).
#include "ops/record_copy.h"

#include <algorithm>
#include <cstring>

#include "convert/ascii.h"
#include "convert/convert.h"
#include "cursor/append.h"
#include "cursor/key_changes.h"
#include "dbf/header.h"
#include "field/field_access.h"
#include "memo/memo_text.h"
#include "ops/table_files.h"
#include "settings/settings.h"

namespace tk::ops {
namespace {

// Carries records from one table to another: fields are paired by name once, the resulting plan
// builds each image in the target's own record buffer, and the appender takes it from there to the
// file. Each filled buffer must be added before the next fill overwrites it, and Finish must
// follow the last Add, or gathered records stay unwritten. CarryMemo needs no plan, as its tables
// share one structure.
constexpr size_t kAppendChunkBytes = size_t(64) << 10;

bool IsBlank(const uint8_t* bytes, size_t n)
{
    return std::all_of(bytes, bytes + n, [](uint8_t c) { return c == ' '; });
}

void CopyNumber(const FldDef& to, uint8_t* out, const FldDef& from, const uint8_t* in)
{
    const size_t inWidth = size_t(from.width);
    if (IsBlank(in, inWidth)) return;
    const std::string_view text(reinterpret_cast<const char*>(in), inWidth);
    const double value = ParseDecimalNumber(text, nullptr);
    char number[field::kMaxDescriptorWidth + 2];
    if (size_t(to.width) > field::kMaxDescriptorWidth) return;
    (void)convert::DoubleToAscii(value, to.width, to.decimals, number);
    std::memcpy(out, number, size_t(to.width));
}

bool SameName(const FldDef& a, const FldDef& b)
{
    const std::string_view x = field::StoredName(a), y = field::StoredName(b);
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
               return ascii::ToUpper(p) == ascii::ToUpper(q);
           });
}

bool IsNumber(char type)
{
    return type == 'N' || type == 'F';
}

}  // namespace

std::vector<FieldCopy> PlanFieldCopies(const DbfTable* to, const DbfTable* from)
{
    std::vector<FieldCopy> plan;
    const bool memos = HasMemoFile(to) && HasMemoFile(from);
    // Names match without regard to case; where a table has one name more than once
    // (other writers cut long names to ten characters), the k-th field of the name in
    // `to` takes the k-th of `from`.
    std::vector<bool> taken(size_t(from->fieldCount), false);
    for (int16_t d = 0; d < to->fieldCount; ++d) {
        const FldDef& dst = to->fields[size_t(d)];
        int16_t s = 0;
        while (s < from->fieldCount &&
               (taken[size_t(s)] || !SameName(from->fields[size_t(s)], dst)))
            ++s;
        if (s == from->fieldCount) continue;
        taken[size_t(s)] = true;
        const FldDef& src = from->fields[size_t(s)];
        if (dst.type == 'M' || src.type == 'M') {
            if (dst.type == src.type && memos) plan.push_back({d, s, Conversion::Memo});
        } else if (dst.type == src.type && dst.width == src.width && dst.decimals == src.decimals) {
            plan.push_back({d, s, Conversion::Raw});
        } else if (IsNumber(dst.type) && IsNumber(src.type)) {
            plan.push_back({d, s, Conversion::Number});
        } else if (dst.type == 'C' && src.type == 'C') {
            plan.push_back({d, s, Conversion::Text});
        }
    }
    return plan;
}

Status CarryMemo(DbfTable* to, uint8_t* image, DbfTable* from, const uint8_t* source, int field,
                 std::string& text)
{
    const size_t at = to->fieldOffsets[size_t(field)];
    // The references are read from the source image, so those in `image` can be overwritten.
    TK_TRY(memo::ReadWholeText(from, field, source + from->fieldOffsets[size_t(field)], text));
    return memo::StoreWholeText(to, field, text, image + at);
}

Status FillRecord(DbfTable* to, DbfTable* from, const uint8_t* source,
                  const std::vector<FieldCopy>& plan, std::string& memoText)
{
    // Fields outside the plan, and the rest of a widened text, keep these blanks.
    std::memset(to->record.data(), ' ', to->record.size());
    for (const FieldCopy& c : plan) {
        const FldDef& dst = to->fields[size_t(c.to)];
        const FldDef& src = from->fields[size_t(c.from)];
        uint8_t* out = to->FieldData(c.to);
        const uint8_t* in = source + from->fieldOffsets[size_t(c.from)];
        switch (c.how) {
            case Conversion::Raw:
                std::memcpy(out, in, size_t(dst.width));
                break;
            case Conversion::Text:
                // The smaller width counts: C 10 into C 15 copies 10 bytes and leaves 5 blanks, C
                // 15 into C 10 drops the last 5.
                std::memcpy(out, in, size_t(dst.width < src.width ? dst.width : src.width));
                break;
            case Conversion::Number:
                CopyNumber(dst, out, src, in);
                break;
            case Conversion::Memo: {
                const uint8_t* names = in;
                TK_TRY(memo::ReadWholeText(from, c.from, names, memoText));
                TK_TRY(memo::StoreWholeText(to, c.to, memoText, out));
                break;
            }
        }
    }
    return Status::Ok();
}

Status RecordAppender::Add()
{
    uint8_t* record = to_->record.data();
    const size_t length = to_->record.size();
    record[0] = dbf::kLiveFlag;
    if (!settings::AllowNulls()) std::replace(record, record + length, uint8_t{0}, uint8_t{' '});
    if (to_->slotCount <= 0) {
        pending_.insert(pending_.end(), record, record + length);
        return pending_.size() >= kAppendChunkBytes ? Finish() : Status::Ok();
    }
    int32_t first = -1;
    const Status appended = AppendWithKeys(to_, record, 1, true, &first);
    if (!appended.ok()) return appended.WithCode(record_keys::WriteResult(appended));
    to_->recno = first;
    to_->noRecord = false;
    return Status::Ok();
}

Status RecordAppender::Finish()
{
    if (pending_.empty()) return Status::Ok();
    const size_t length = to_->record.size();
    const int32_t k = int32_t(pending_.size() / length);
    Append append(to_);
    const Status published = append.Publish(pending_.data(), k, false);
    // Emptied before the status is tested, so a later Finish does not append a failed chunk again.
    pending_.clear();
    TK_TRY(published);
    append.ReleaseHeader();
    // The last record of the chunk: first 101 with 656 records gives 756.
    to_->recno = append.first() + k - 1;
    to_->noRecord = false;
    return Status::Ok();
}

}  // namespace tk::ops
