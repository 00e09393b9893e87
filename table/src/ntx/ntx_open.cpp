// Opening, creating and closing .NTX indexes, and their key length.
#include <cctype>
#include <cstring>
#include <string>

#include "expr/expr.h"
#include "field/field_access.h"
#include "index/index_path.h"
#include "index/index_work_file.h"
#include "ntx/ntx_engine.h"
#include "tabkit.h"

namespace tk::ntx {

namespace {

constexpr uint16_t kDateKeyLength = 8;
// The key length of a numeric key that is not a single field: the evaluator's.
constexpr uint16_t kComputedNumberLength = 8;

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

Status NtxEngine::OpenInto(DbfTable* table, os::File file, const std::string& path,
                           IndexBlock& block)
{
    uint8_t bytes[kHeaderBytes];
    Header header;
    const int64_t size = os::FileSize(file.get());
    if (size < 0 || os::ReadAt(file.get(), bytes, sizeof bytes, 0) != int64_t(sizeof bytes) ||
        !DecodeHeader(std::span<const uint8_t, kHeaderBytes>(bytes, sizeof bytes), uint64_t(size),
                      &header)
             .ok())
        return Status::Corrupt(TK_ERR_INDEX_OPEN);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, header.expression.c_str(), &compiled) >= 0;
    index::CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    int16_t length = 0;
    int16_t decimals = 0;
    const uint8_t type = ExprEvaluate(key.get(), &length, nullptr, &decimals);
    if (type != 'C' && type != 'N' && type != 'D') return Status::Invalid(TK_ERR_INDEX_KIND);
    // The file must hold keys of the expression's kind, in a form this engine stores.
    if ((type != 'C') != (header.numericFlag == 1)) return Status::Corrupt(TK_ERR_INDEX_OPEN);
    if (type == 'D' && header.keyLength != kDateKeyLength)
        return Status::Corrupt(TK_ERR_INDEX_OPEN);
    if (type == 'N' && !NumberFits(header.keyLength, header.decimals))
        return Status::Corrupt(TK_ERR_INDEX_OPEN);

    block.kind = TK_INDEX_NTX;
    block.keyType = char(type);
    block.numericKey = 0;  // every .NTX seek key is text
    block.keyLength = header.keyLength;
    block.decimals = type == 'N' ? header.decimals : 0;
    block.keyExpr = std::move(key);
    block.path = path;
    block.expression = header.expression;
    block.file = std::move(file);
    cursor_.Reset();
    tree_.emplace(block.handle());
    return Status::Ok();
}

// Opening writes nothing: the file's header stays as its writer left it, and a file
// opened read-only opens as well as any other.
Status NtxEngine::Open(DbfTable* table, const char* name, IndexBlock& block)
{
    std::string path = index::WithIndexExtension(name, ".Ntx");
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_OPEN);
    path = index::FindExisting(path);
    os::File file(os::OpenIndexFile(path.c_str(), table->openMode, false));
    if (!file.isOpen()) return Status::NotFound(TK_ERR_INDEX_OPEN);
    return OpenInto(table, std::move(file), path, block);
}

Status NtxEngine::Create(DbfTable* table, const char* name, const char* expression, int16_t slot,
                         IndexBlock& block)
{
    if (expression == nullptr || strnlen(expression, kHdrExpressionSize) >= kHdrExpressionSize)
        return Status::Invalid(TK_ERR_EXPRESSION);
    const std::string path = index::WithIndexExtension(name, ".Ntx");
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_WRITE);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, expression, &compiled) >= 0;
    index::CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    int16_t length = 0;
    int16_t evaluatedDecimals = 0;
    const uint8_t type = ExprEvaluate(key.get(), &length, nullptr, &evaluatedDecimals);
    index::KeyForm form{TK_INDEX_NTX, char(type), 0, 0};
    switch (type) {
        case 'C':
            if (length < int16_t(kMinKeyLength) || length > int16_t(kMaxKeyLength))
                return Status::Invalid(TK_ERR_INDEX_KIND);
            form.keyLength = uint16_t(length);
            break;
        case 'D':
            form.keyLength = kDateKeyLength;
            break;
        case 'N':
            if (!NumericFieldShape(table, expression, &form.keyLength, &form.decimals)) {
                form.keyLength = kComputedNumberLength;
                form.decimals = uint16_t(std::max<int16_t>(evaluatedDecimals, 0));
                if (!NumberFits(form.keyLength, form.decimals))
                    return Status::Invalid(TK_ERR_INDEX_KIND);
            }
            break;
        default:
            return Status::Invalid(TK_ERR_INDEX_KIND);
    }
    if (slot < 0) return Status::Refused(slot);

    const Header shape = Header::ForNew(form.keyLength, form.decimals, type != 'C', expression);
    os::File file;
    TK_TRY(index::CreateIndexFile(
        table, path,
        [&](os::FileHandle work) { return Build(table, work, path, shape, form, key.get()); },
        &file));
    return OpenInto(table, std::move(file), path, block);
}

void NtxEngine::Close()
{
    cursor_.Reset();
}

uint16_t NtxEngine::KeyLength(const IndexBlock& block) const
{
    return block.keyLength;
}

}  // namespace tk::ntx
