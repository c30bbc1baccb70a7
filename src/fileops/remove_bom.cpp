#include "fileops/remove_bom.h"

#include "fileops/backup_name.h"

namespace sorvane::fileops {

namespace {

const std::string kMarkBytes(kMark, kMarkSize);

} // namespace

fsys::Head readMarkHead(const fsys::FileServices& services, const fsys::FileRef& file)
{
    return services.readHead(file, kMarkBytes, kTooLarge);
}

bool removeBom(const fsys::FileServices& services, const fsys::FileRef& file, bool makeBackup,
               const std::string& backupExtensionText, const YieldFn& yieldToWindow, fsys::ModTime modTime)
{
    return removeBomAfterHead(services, file, readMarkHead(services, file), makeBackup, backupExtensionText,
                              yieldToWindow, modTime);
}

bool removeBomAfterHead(const fsys::FileServices& services, const fsys::FileRef& file, fsys::Head head,
                        bool makeBackup, const std::string& backupExtensionText, const YieldFn& yieldToWindow,
                        fsys::ModTime modTime)
{
    if (head == fsys::Head::noFile)
        return false;
    yieldToWindow();
    if (head != fsys::Head::matches)
        return false;
    if (makeBackup) {
        // The extension is taken from the whole path, as the user sees it.
        services.copyIfAbsent(file, file.name + ".backup." + backupExtension(file.path, backupExtensionText),
                              modTime);
    }
    return services.dropPrefix(file, kMarkBytes, modTime);
}

bool beginsWithMark(const fsys::FileServices& services, const fsys::FileRef& file)
{
    return readMarkHead(services, file) == fsys::Head::matches;
}

} // namespace sorvane::fileops
