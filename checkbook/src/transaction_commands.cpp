// The commands that change, order, reconcile, export or clone the open checkbook. The
// program does not do this work yet: each command refuses without an open checkbook,
// as the work needs one, and otherwise changes nothing. Each returns the handled
// result its finished form returns on that path.
#include "commands.h"

namespace checkbook {

bool addTransaction(CommandCall& call)
{
    call.requireCheckbook();
    return false;
}

bool voidOrRemoveTransaction(CommandCall& call)
{
    call.requireCheckbook();
    return false;
}

bool editTransaction(CommandCall& call)
{
    call.requireCheckbook();
    return false;
}

bool sortRegister(CommandCall& call)
{
    call.requireCheckbook();
    return false;
}

bool reconcile(CommandCall& call)
{
    call.requireCheckbook();
    return true;
}

bool exportCheckbook(CommandCall& call)
{
    call.requireCheckbook();
    return false;
}

bool cloneCheckbook(CommandCall& call)
{
    call.requireCheckbook();
    return false;
}

}  // namespace checkbook
