/*
 * A constant yes that takes no input and keeps no state.
 */
#include "fsys/backup_steps.h"

namespace sorvane::fsys {

bool backupStepsBuilt()
{
    return true;
}

} // namespace sorvane::fsys
