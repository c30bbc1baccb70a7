#pragma once

namespace sorvane::fsys {

// Which steps on backups, beyond making one beside its file, this build's
// file services take; sorvane-cli leaves out the options that ask for the
// others. Both the POSIX and the Windows services take all of them.

// Telling the backups a run made beside their files from anything else, and
// removing them (FileServices::matchBackup's look and remove): --remove-backups.
bool backupRemovalBuilt();

// Putting a backup's bytes back in its file (BackupStep::restore): --restore.
bool restoreBuilt();

// Making backups in a folder apart (FileServices::openBackupDir): --backup-dir.
bool backupDirBuilt();

} // namespace sorvane::fsys
