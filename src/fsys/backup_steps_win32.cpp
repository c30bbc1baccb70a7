#include "fsys/backup_steps.h"

// The Windows file services tell and remove the backups beside their files
// (win32/backups.cpp), but restore none and open no backup folder: --restore
// and --backup-dir are refused as options this build lacks.

namespace sorvane::fsys {

bool backupRemovalBuilt()
{
    return true;
}

bool restoreBuilt()
{
    return false;
}

bool backupDirBuilt()
{
    return false;
}

} // namespace sorvane::fsys
