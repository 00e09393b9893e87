// Creating an .NDX index.  Every check is made before a file is touched, and the
// index is built into a work file beside the target that replaces it only once the
// build has succeeded: a refused or failed create leaves an existing index as it
// was and leaves no work file behind.
#include <cstring>

#include "index/index_path.h"
#include "index/index_work_file.h"
#include "ndx/ndx_engine.h"
#include "ndx/ndx_key_type.h"
#include "ndx/ndx_layout.h"
#include "os/file_handle.h"
#include "tabkit.h"

namespace tk::ndx {
namespace {

// The bytes of a stored key of an expression's type and length; 0 when no index
// can hold it.
uint16_t StoredKeyLength(uint8_t type, int16_t length)
{
    if (type == 'C' && length >= 1 && length <= kMaxKeyLength) return uint16_t(length);
    if (type == 'N' || type == 'D') return kNumericKeyLength;
    return 0;
}

}  // namespace

Status NdxEngine::Create(DbfTable* table, const char* name, const char* expression, int16_t slot,
                         IndexBlock& block)
{
    if (expression == nullptr || std::strlen(expression) >= kHdrExpressionSize)
        return Status::Invalid(TK_ERR_EXPRESSION);
    const std::string path = index::WithIndexExtension(name);
    if (path.empty()) return Status::Invalid(TK_ERR_INDEX_WRITE);
    CompiledExpr* compiled = nullptr;
    const bool compiles = ExprCompile(table, expression, &compiled) >= 0;
    index::CompiledKey key(compiled);
    if (!compiles) return Status::Invalid(TK_ERR_EXPRESSION);
    int16_t length = 0;
    const uint8_t type = KeyTypeOf(key.get(), &length);
    const uint16_t keyLength = StoredKeyLength(type, length);
    if (keyLength == 0) return Status::Invalid(TK_ERR_INDEX_KIND);
    if (slot < 0) return Status::Refused(slot);

    os::File file;
    TK_TRY(index::CreateIndexFile(
        table, path,
        [&](os::FileHandle work) {
            return Build(table, work, path, char(type), keyLength, expression, key.get());
        },
        &file));
    return OpenInto(table, std::move(file), path, block);
}

}  // namespace tk::ndx
