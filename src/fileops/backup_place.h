#pragma once

#include <string>

#include "fsys/file_services.h"

namespace sorvane::fileops {

// Where the backup of `file` is (see backupName): beside its name when
// `backupDir` is null, otherwise at its folder's place below `backupDir`
// (FileServices::placeOf). `shownPath` gets the backup's path as the run
// shows it. False when the place cannot be told (`shownPath` is then the
// backup's place without the folders below `backupDir`).
bool backupPlaceOf(const fsys::FileServices& services, const fsys::FileRef& file,
                   const std::string& extensionText, const fsys::FolderPtr& backupDir,
                   fsys::BackupPlace& place, std::string& shownPath);

} // namespace sorvane::fileops
