// The .NTX index kind as the tree engine sees it: its file name, header check,
// key shape, seek-key form and bulk writer, over the tree of ntx_tree.h.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "convert/convert.h"
#include "convert/ordered_number.h"
#include "expr/expr.h"
#include "field/field_access.h"
#include "index/index_path.h"
#include "index/tree_engine.h"
#include "index/tree_format.h"
#include "ntx/ntx_bulk_write.h"
#include "ntx/ntx_layout.h"
#include "ntx/ntx_tree.h"
#include "tabkit.h"

namespace tk::ntx {

namespace {

constexpr uint16_t kDateKeyLength = 8;
// The key length of a numeric key that is not a single field: the evaluator's.
constexpr uint16_t kComputedNumberLength = 8;
// The longest seek text read for a numeric key: digits, sign, point and blanks.
constexpr size_t kMaxNumberText = 512;

// Whether a numeric key of this length can hold its decimals, the point and a digit.
bool NumberFits(uint16_t keyLength, uint16_t decimals)
{
    return keyLength >= 1 && size_t(decimals) + (decimals ? 1 : 0) < keyLength;
}

// The width and decimals of the numeric field a key expression consists of, so that
// its values keep every digit; false for any other expression.
bool NumericFieldShape(DbfTable* table, const char* expression, uint16_t* width, uint16_t* decimals)
{
    std::string name(expression);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    size_t start = name.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    name.erase(0, start);
    if (name.empty() || name.size() > dbf::kMaxNameLength) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    const int16_t field = field::Ref(table, name.c_str());
    if (field < 0) return false;
    const field::FieldSlot slot = field::FieldAt(table, field);
    if (!slot || (slot.Type() != 'N' && slot.Type() != 'F')) return false;
    *width = uint16_t(slot.width);
    *decimals = uint16_t(slot.Decimals());
    return NumberFits(*width, *decimals);
}

}  // namespace

}  // namespace tk::ntx

namespace tk::index {

using namespace ntx;
using NtxFormat = TreeFormat<ntx::Tree>;

// Every .NTX seek key is text.
template <>
const NtxFormat::Files NtxFormat::kFiles{TK_INDEX_NTX, false, ntx::kHeaderBytes,
                                         kHdrExpressionSize};

template <>
std::string NtxFormat::WithExtension(const char* name)
{
    return index::WithIndexExtension(name, ".Ntx");
}

template <>
bool NtxFormat::DecodeKey(const uint8_t* bytes, uint64_t fileSize, index::HeaderKey* key)
{
    Header h;
    if (!DecodeHeader(std::span<const uint8_t, ntx::kHeaderBytes>(bytes, ntx::kHeaderBytes),
                      fileSize, &h)
             .ok())
        return false;
    *key = index::HeaderKey{h.expression, h.keyLength, h.decimals, h.numericFlag == 1};
    return true;
}

// Dates are their eight characters; numbers must leave room for their decimals.
template <>
bool NtxFormat::KeyFits(char type, const index::HeaderKey& key)
{
    if (type == 'D') return key.keyLength == kDateKeyLength;
    if (type == 'N') return NumberFits(key.keyLength, key.decimals);
    return true;
}

template <>
Tree NtxFormat::MakeTree(const IndexBlock& block)
{
    return Tree(block.handle());
}

template <>
Status NtxFormat::NewForm(DbfTable* table, const char* expression, const CompiledExpr* key,
                          index::KeyForm* form)
{
    int16_t length = 0;
    int16_t evaluatedDecimals = 0;
    const uint8_t type = ExprEvaluate(key, &length, nullptr, &evaluatedDecimals);
    *form = index::KeyForm{TK_INDEX_NTX, char(type), 0, 0};
    switch (type) {
        case 'C':
            if (length < int16_t(kMinKeyLength) || length > int16_t(kMaxKeyLength))
                return Status::Invalid(TK_ERR_INDEX_KIND);
            form->keyLength = uint16_t(length);
            return Status::Ok();
        case 'D':
            form->keyLength = kDateKeyLength;
            return Status::Ok();
        case 'N':
            if (!NumericFieldShape(table, expression, &form->keyLength, &form->decimals)) {
                form->keyLength = kComputedNumberLength;
                form->decimals = uint16_t(std::max<int16_t>(evaluatedDecimals, 0));
                if (!NumberFits(form->keyLength, form->decimals))
                    return Status::Invalid(TK_ERR_INDEX_KIND);
            }
            return Status::Ok();
        default:
            return Status::Invalid(TK_ERR_INDEX_KIND);
    }
}

// A new file is laid out from the key; a rebuilt one keeps its header's layout.
template <>
Status NtxFormat::NewWriter(os::FileHandle file, const index::KeyForm& form,
                            const std::string& expression, Tree* rebuilt,
                            std::unique_ptr<index::BulkTarget>* writer)
{
    Header shape;
    if (rebuilt != nullptr) {
        if (!rebuilt->ReadHeader().ok()) return Status::Corrupt(TK_ERR_INDEX_WRITE);
        shape = rebuilt->header();
    } else {
        shape = Header::ForNew(form.keyLength, form.decimals, form.keyType != 'C', expression);
    }
    *writer = std::make_unique<BulkWriter>(file, shape);
    return Status::Ok();
}

// The seek key is text for every key type: characters, "CCYYMMDD", or a number (as
// STR or the field gives it, blanks around it allowed), which is sought in its stored
// form.
template <>
bool NtxFormat::SeekKey(const IndexBlock& block, const void* key, std::string* storage,
                        const uint8_t** search, size_t* length)
{
    const char* text = static_cast<const char*>(key);
    *search = static_cast<const uint8_t*>(key);
    *length = strnlen(text, block.keyLength);
    if (block.keyType != 'N') return true;
    const std::string_view view(text, strnlen(text, kMaxNumberText));
    size_t consumed = 0;
    const double value = ParseDecimalNumber(view, &consumed);
    if (consumed == 0 || view.find_first_not_of(' ', consumed) != std::string_view::npos)
        return false;
    *storage = NumericKeyText(value, block.keyLength, block.decimals);
    *search = reinterpret_cast<const uint8_t*>(storage->data());
    *length = block.keyLength;
    return true;
}

// Every stored .NTX key orders as unsigned bytes.
template <>
int NtxFormat::Compare(const IndexBlock&, const uint8_t* a, const uint8_t* b, size_t length)
{
    return std::memcmp(a, b, length);
}

}  // namespace tk::index

template class tk::index::TreeEngine<tk::index::TreeFormat<tk::ntx::Tree>>;
