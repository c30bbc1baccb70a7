#include "fileops/backup_place.h"

#include "fileops/backup_name.h"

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
    const auto folders = file.folder ? services.placeOf(*file.folder) : std::nullopt;
    if (folders)
        place.folders = *folders;
    shownPath = place.path();
    return folders.has_value();
}

} // namespace sorvane::fileops
