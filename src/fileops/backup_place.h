#pragma once

#include <string>

#include "fsys/file_services.h"

namespace sorvane::fileops {

// Where the backup of `file` is (see backupName): beside its name when
// `backupDir` is null, otherwise at its folder's place below `backupDir`
// (FileServices::backupFoldersOf). `shownPath` gets the backup's path as the run
// shows it. False when the place cannot be told (`shownPath` is then the
// backup's place without the folders below `backupDir`).
bool backupPlaceOf(const fsys::FileServices& services, const fsys::FileRef& file,
                   const std::string& extensionText, const fsys::FolderPtr& backupDir,
                   fsys::BackupPlace& place, std::string& shownPath);

// Takes `step` (FileServices::matchBackup) with the backup of `file` that
// Sorvane made: its bytes are the mark, once or more, and then exactly the
// file's. `shownPath` gets the backup's path. BackupMatch::other for a file
// under the backup's name that is not such a backup: it stays as it is, and
// so does `file`.
fsys::BackupMatch takeBackup(const fsys::FileServices& services, const fsys::FileRef& file,
                             const std::string& extensionText, const fsys::FolderPtr& backupDir,
                             fsys::BackupStep step, std::string& shownPath);

} // namespace sorvane::fileops
