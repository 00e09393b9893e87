#include "index/key_form.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "expr/expr.h"
#include "index/index_block.h"
#include "tabkit.h"

namespace tk::index {

namespace {

constexpr double kBlankDate = 1e100;
constexpr size_t kDateLength = 8;

void PutDouble(double value, uint8_t* out)
{
    if (value == 0.0) value = 0.0;  // one stored form for -0 and +0
    if (std::isnan(value)) value = std::nan("");
    std::memcpy(out, &value, sizeof value);
}

}  // namespace

Status StoredKeyFromValue(char keyType, uint16_t keyLength, uint8_t valueType, const uint8_t* value,
                          int16_t valueLength, uint8_t* out)
{
    switch (keyType) {
        case 'C': {
            if (valueType != 'C' || valueLength < 0) return Status::Invalid();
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
            char date[kDateLength + 1] = {};
            std::memcpy(date, value, kDateLength);
            double julian = kBlankDate;
            if (CvtDateToIndex(date, &julian) != 0) julian = kBlankDate;
            PutDouble(julian, out);
            return Status::Ok();
        }
        default:
            return Status::Invalid();
    }
}

Status StoredKey(const IndexBlock& block, uint8_t* out)
{
    return StoredKey(block.keyExpr.get(), block.keyType, block.keyLength, out);
}

Status StoredKey(const CompiledExpr* key, char keyType, uint16_t keyLength, uint8_t* out)
{
    if (key == nullptr) return Status::Invalid();
    // The evaluator copies a value only when it fits, so the buffer is sized for the
    // longest value an expression can give.
    uint8_t value[512];
    int16_t length = int16_t(sizeof value);
    int16_t decimals = 0;
    uint8_t type = ExprEvaluate(key, &length, value, &decimals);
    if (type == kExprFailed || type == kExprNoValue || length < 0) return Status::Fail();
    if (length <= int16_t(sizeof value))
        return StoredKeyFromValue(keyType, keyLength, type, value, length, out);
    std::vector<uint8_t> large(static_cast<size_t>(length));
    int16_t capacity = length;
    type = ExprEvaluate(key, &capacity, large.data(), &decimals);
    if (type == kExprFailed || capacity != length) return Status::Fail();
    return StoredKeyFromValue(keyType, keyLength, type, large.data(), length, out);
}

}  // namespace tk::index
