// Stand-in until the table operations exist: nothing is packed.  The table
// operations work replaces this file.
#include "ops/pack_hook.h"

namespace tk::pack_hook {

void PackBeforeClose(DbfTable**) {}

}  // namespace tk::pack_hook
