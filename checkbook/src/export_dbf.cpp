// The dBASE III export: the engine's copy of the table, which creates the output with the
// checkbook table's structure or appends to an existing table of that name.
#include "export.h"
#include "export_source.h"

namespace checkbook {

int exportDbf(ExportContext& context)
{
    if (context.outputIsOwnFile()) return 0;
    ExportSource source(context.sourcePath);
    if (!source.ok()) return 0;
    // The second handle has no index open: the copy runs in physical order, and it
    // leaves out removed records.
    return DbfCopyTo(source.table(), context.outputPath.c_str(), 0, nullptr) >= 0 ? 1 : 0;
}

}  // namespace checkbook
