#include "fileops/backup_place.h"

#include "fileops/backup_name.h"
#include "fileops/remove_bom.h"

namespace sorvane::fileops {

bool backupPlaceOf(const fsys::FileServices& services, const fsys::FileRef& file,
                   const std::string& extensionText, const fsys::FolderPtr& backupDir,
                   fsys::BackupPlace& place, std::string& shownPath)
{
    // The backup's name is made from the whole path, as the user sees it
    // (its extension may come from there); it stands beside the file's name.
    shownPath = backupName(file.path, extensionText);
    place.dir = backupDir;
    place.name = shownPath.substr(file.path.size() - file.name.size());
    if (!backupDir)
        return true;
    const auto folders = file.folder ? services.backupFoldersOf(*file.folder) : std::nullopt;
    if (folders)
        place.folders = *folders;
    shownPath = place.path();
    return folders.has_value();
}

fsys::BackupMatch takeBackup(const fsys::FileServices& services, const fsys::FileRef& file,
                             const std::string& extensionText, const fsys::FolderPtr& backupDir,
                             fsys::BackupStep step, std::string& shownPath)
{
    fsys::BackupPlace place;
    if (!backupPlaceOf(services, file, extensionText, backupDir, place, shownPath))
        return fsys::BackupMatch::none;
    return services.matchBackup(file, place, std::string(kMark, kMarkSize), step);
}

} // namespace sorvane::fileops
