#include "fileops/remove_bom.h"

#include "fileops/backup_name.h"
#include "fsys/fsys.h"

namespace sorvane::fileops {

namespace {

const std::string kMarkBytes(kMark, kMarkSize);

bool headIsMarked(const std::string& fileName)
{
    return fsys::headMatches(fileName, kMarkBytes, kTooLarge);
}

} // namespace

bool removeBom(const std::string& fileName, bool makeBackup, const std::string& backupExtensionText,
               const YieldFn& yieldToWindow, fsys::ModTime modTime)
{
    if (fileName.empty() || !fsys::isFile(fileName))
        return false;
    const bool marked = headIsMarked(fileName);
    yieldToWindow();
    if (!marked)
        return false;
    if (makeBackup)
        fsys::copyIfAbsent(fileName, backupName(fileName, backupExtensionText), modTime);
    return fsys::dropPrefix(fileName, kMarkBytes, modTime);
}

bool beginsWithMark(const std::string& fileName)
{
    return !fileName.empty() && fsys::isFile(fileName) && headIsMarked(fileName);
}

} // namespace sorvane::fileops
