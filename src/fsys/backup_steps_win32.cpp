#include "fsys/backup_steps.h"

// The Windows file services match no backup and open no backup folder
// (win32/changes.cpp): --remove-backups, --restore and --backup-dir are
// refused as options this build lacks.

namespace sorvane::fsys {

bool backupStepsBuilt()
{
    return false;
}

} // namespace sorvane::fsys
