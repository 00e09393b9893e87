/*
 * Turns the value of a key expression into the fixed-width bytes that an index stores and searches
 * by. StoredKey evaluates the compiled expression and hands the typed value to StoredKeyFromValue,
 * which picks the layout by index kind and key type and checks that the value fits.
 * StoredKeyOfRecord does the same for a record on disk by lending the table's own record buffer to
 * the evaluator for a moment. The output buffers carry no size, so a caller must provide keyLength
 * bytes.
 */
#include "index/key_form.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/ordered_number.h"
#include "expr/expr.h"
#include "index/index_block.h"
#include "os/os.h"
#include "tabkit.h"

namespace tk::index {

namespace {

constexpr double kBlankDate = 1e100;
constexpr size_t kDateLength = 8;

void PutDouble(double value, uint8_t* out)
{
    if (value == 0.0) value = 0.0;  // one stored form for -0 and +0
    // NaNs can differ in sign and payload bits; one pattern gives them all the same stored bytes.
    if (std::isnan(value)) value = std::nan("");
    std::memcpy(out, &value, sizeof value);
}

// The .NTX forms of numbers and dates; character keys are stored as for .NDX.
Status NtxKeyFromValue(const KeyForm& form, uint8_t valueType, const uint8_t* value,
                       int16_t valueLength, uint8_t* out)
{
    switch (form.keyType) {
        case 'N': {
            // The decimal point takes a column and a digit must remain before it: length 4 with 2
            // decimals passes (3 < 4), length 3 does not. With no decimals only a zero length is
            // refused.
            if (valueType != 'N' || valueLength != int16_t(sizeof(double)) ||
                form.decimals + (form.decimals ? 1u : 0u) >= form.keyLength)
                return Status::Invalid();
            double d;
            std::memcpy(&d, value, sizeof d);
            const std::string text = NumericKeyText(d, form.keyLength, form.decimals);
            // Copies exactly keyLength bytes, so it relies on the text being at least that long.
            std::memcpy(out, text.data(), form.keyLength);
            return Status::Ok();
        }
        case 'D':
            if (valueType != 'D' || valueLength != int16_t(kDateLength) ||
                form.keyLength != kDateLength)
                return Status::Invalid();
            // The date is not checked here: a blank one stays eight blanks.
            std::memcpy(out, value, kDateLength);
            return Status::Ok();
        default:
            // This overload takes no index kind, so the call cannot come back here.
            return StoredKeyFromValue(form.keyType, form.keyLength, valueType, value, valueLength,
                                      out);
    }
}

}  // namespace

KeyForm FormOf(const IndexBlock& block)
{
    return {block.kind, block.keyType, block.keyLength, block.decimals};
}

Status StoredKeyFromValue(const KeyForm& form, uint8_t valueType, const uint8_t* value,
                          int16_t valueLength, uint8_t* out)
{
    if (form.kind == TK_INDEX_NTX) return NtxKeyFromValue(form, valueType, value, valueLength, out);
    return StoredKeyFromValue(form.keyType, form.keyLength, valueType, value, valueLength, out);
}

Status StoredKeyFromValue(char keyType, uint16_t keyLength, uint8_t valueType, const uint8_t* value,
                          int16_t valueLength, uint8_t* out)
{
    switch (keyType) {
        case 'C': {
            // A negative length must stop here, as the cast to size_t below would make it huge.
            if (valueType != 'C' || valueLength < 0) return Status::Invalid();
            // With a key length of 10, "SMITH" gives n = 5 and five blanks; a 12-byte value is cut
            // to 10 and nothing is padded.
            size_t n = std::min<size_t>(size_t(valueLength), keyLength);
            std::memcpy(out, value, n);
            std::memset(out + n, ' ', keyLength - n);
            return Status::Ok();
        }
        case 'N': {
            if (valueType != 'N' || valueLength != int16_t(sizeof(double)) || keyLength != 8)
                return Status::Invalid();
            double d;
            std::memcpy(&d, value, sizeof d);
            PutDouble(d, out);
            return Status::Ok();
        }
        case 'D': {
            if (valueType != 'D' || valueLength != int16_t(kDateLength) || keyLength != 8)
                return Status::Invalid();
            // The ninth byte stays zero and ends the string, since the value itself comes without
            // a terminator.
            char date[kDateLength + 1] = {};
            std::memcpy(date, value, kDateLength);
            double julian = kBlankDate;
            // Assigning again on failure discards whatever the conversion may have left in julian.
            if (convert::DateToIndex(date, &julian) != 0) julian = kBlankDate;
            PutDouble(julian, out);
            return Status::Ok();
        }
        default:
            return Status::Invalid();
    }
}

Status StoredKey(const IndexBlock& block, uint8_t* out)
{
    return StoredKey(block.keyExpr.get(), FormOf(block), out);
}

Status StoredKey(const CompiledExpr* key, char keyType, uint16_t keyLength, uint8_t* out)
{
    return StoredKey(key, KeyForm{TK_INDEX_NDX, keyType, keyLength, 0}, out);
}

Status StoredKey(const CompiledExpr* key, const KeyForm& form, uint8_t* out)
{
    if (key == nullptr) return Status::Invalid();
    // The evaluator copies a value only when it fits, so the buffer is sized for the
    // longest value an expression can give.
    uint8_t value[512];
    // Goes in as the buffer's capacity and comes back as the value's length, which may be larger.
    int16_t length = int16_t(sizeof value);
    int16_t decimals = 0;
    uint8_t type = ExprEvaluate(key, &length, value, &decimals);
    if (type == kExprFailed || type == kExprNoValue || length < 0) return Status::Fail();
    if (length <= int16_t(sizeof value)) return StoredKeyFromValue(form, type, value, length, out);
    // A 600-byte value, say, only reports its length the first time and is evaluated again into a
    // buffer of 600.
    std::vector<uint8_t> large(static_cast<size_t>(length));
    int16_t capacity = length;
    type = ExprEvaluate(key, &capacity, large.data(), &decimals);
    if (type == kExprFailed || capacity != length) return Status::Fail();
    return StoredKeyFromValue(form, type, large.data(), length, out);
}

// The compiled key reads the table's record buffer, so record n is loaded there and the caller's
// bytes are put back afterwards.
Status StoredKeyOfRecord(DbfTable* table, const IndexBlock& block, int32_t n,
                         std::vector<uint8_t>* key, bool* keyed)
{
    *keyed = false;
    if (n < 1 || n > table->recordCount) return Status::Ok();
    const size_t length = size_t(uint16_t(table->recordLength));
    std::vector<uint8_t> pending;
    try {
        // Both allocations come before the buffer is touched, so running out of memory here leaves
        // nothing to restore.
        pending.assign(table->record.data(), table->record.data() + length);
        key->assign(block.keyLength, 0);
    } catch (const std::bad_alloc&) {
        return Status::NoMemory();
    }
    bool read = os::ReadAt(table->tableFile.get(), table->record.data(), length,
                           RecordPosition(table, n)) == int64_t(length);
    const int32_t recno = table->recno;
    // Number and buffer must both belong to record n while the key is evaluated.
    table->recno = n;
    // The record buffer is given back on every path, an allocation failure included.
    Status result;
    try {
        *keyed = read && StoredKey(block, key->data()).ok();
    } catch (const std::bad_alloc&) {
        result = Status::NoMemory();
    }
    // Also needed after a short read, which may have overwritten part of the buffer.
    std::memcpy(table->record.data(), pending.data(), length);
    table->recno = recno;
    return result;
}

}  // namespace tk::index
