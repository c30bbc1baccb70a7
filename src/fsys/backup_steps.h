#pragma once

namespace sorvane::fsys {

// Whether this build's file services take the steps on backups beyond making
// one beside its file: telling the backups a run made from anything else
// (FileServices::matchBackup, which removing and restoring them need) and
// making them in a folder apart (FileServices::openBackupDir). The Windows
// services take neither, and sorvane-cli leaves out there the options that
// ask for them.
bool backupStepsBuilt();

} // namespace sorvane::fsys
