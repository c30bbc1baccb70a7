/*
 * Answers yes to each query unconditionally, without looking at the system.
 */
#include "fsys/backup_steps.h"

namespace sorvane::fsys {

bool backupRemovalBuilt()
{
    return true;
}

bool restoreBuilt()
{
    return true;
}

bool backupDirBuilt()
{
    return true;
}

} // namespace sorvane::fsys
