#include "fsys/backup_steps.h"

// The Windows file services tell, remove and restore the backups beside
// their files (win32/backups.cpp), but open no backup folder: --backup-dir
// is refused as an option this build lacks.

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
    return false;
}

} // namespace sorvane::fsys
