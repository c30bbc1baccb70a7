/*
 * Forms backup names by appending to the whole file name; isBackupNameOf() relies on this layout
 * and on the extension's limit.
 */
#include "fileops/backup_name.h"

namespace sorvane::fileops {

std::string backupExtension(const std::string& fileName, const std::string& extensionText)
{
    std::string extension;
    if (!extensionText.empty()) {
        extension = extensionText;
    } else {
        // "a.tar.gz" gives "gz"; "dir.d/file" gives "d/file", as directory parts are not set
        // apart.
        std::string::size_type dot = fileName.rfind('.');
        if (dot != std::string::npos)
            extension = fileName.substr(dot + 1);
    }
    if (extension.size() > kMaxBackupExtension)
        extension.resize(kMaxBackupExtension);
    return extension;
}

std::string backupName(const std::string& fileName, const std::string& extensionText)
{
    return fileName + ".backup." + backupExtension(fileName, extensionText);
}

} // namespace sorvane::fileops
