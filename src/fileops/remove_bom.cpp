#include "fileops/remove_bom.h"

#include "fileops/backup_name.h"
#include "fsys/fsys.h"

namespace sorvane::fileops {

namespace {

const std::string kMarkBytes(kMark, kMarkSize);

bool headIsMarked(const fsys::FileHead& head)
{
    return head.opened && head.size < kTooLarge && head.bytes == kMarkBytes;
}

} // namespace

bool removeBom(const std::string& fileName, bool makeBackup, const std::string& backupExtensionText,
               const YieldFn& yieldToWindow)
{
    if (fileName.empty() || !fsys::isFile(fileName))
        return false;
    const fsys::FileHead head = fsys::readHead(fileName, kMarkSize);
    yieldToWindow();
    if (!headIsMarked(head))
        return false;
    if (makeBackup)
        fsys::copyIfAbsent(fileName, backupName(fileName, backupExtensionText));
    return fsys::dropPrefix(fileName, kMarkBytes);
}

bool beginsWithMark(const std::string& fileName)
{
    return !fileName.empty() && fsys::isFile(fileName) && headIsMarked(fsys::readHead(fileName, kMarkSize));
}

} // namespace sorvane::fileops
