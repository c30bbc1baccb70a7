/*
 * Takes the mark off one file of a run and gathers the outcome in a MarkRemoval. A matching head
 * is first checked against the entries already taken, then fileops::removeBomAfterHead does the
 * work and reports through a callback and out parameters. One TakenFiles has to serve the whole
 * run, or repeats go unnoticed.
 */
#include "run/mark_removal.h"

#include "fileops/remove_bom.h"
#include "fsys/io_error.h"
#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::run {

bool TakenFiles::takeFirstTime(const fsys::FileServices& services, const fsys::FileRef& file)
{
    const std::optional<fsys::EntryId> entry = services.realEntry(file);
    // An entry that can't be found counts as new and isn't remembered.
    return !entry || taken_.insert(*entry).second;
}

MarkRemoval removeMark(const fsys::FileServices& services, RunObserver& observer, const fsys::FileRef& file,
                       fsys::Head head, int readError, const BackupChoice& backup, TakenFiles& taken)
{
    std::string backupPath;
    int backupError = 0;
    MarkRemoval result;
    // Only a matching head reaches takeFirstTime, so other files leave no entry in the set.
    if (head == fsys::Head::unreadable) {
        result.unreadableReason = fsys::systemMessage(readError);
        observer.fileUnreadable(file.path, result.unreadableReason);
    } else if (head == fsys::Head::matches && !taken.takeFirstTime(services, file)) {
        head = fsys::Head::differs; // changed already, through another name: only looked at
    }
    result.changed = fileops::removeBomAfterHead(
        services, file, head, backup.make, backup.extension, [&observer] { observer.yieldToWindow(); },
        backup.modTime,
        [&](const std::string& name, int error) {
            backupPath = name;
            backupError = error;
        },
        &result.otherNames, backup.dir, &result.backupAt, &result.tooLarge);
    if (result.tooLarge)
        observer.fileTooLarge(file.path);
    // The callback only noted the failure; it is told once the file has really changed.
    if (result.changed && backupError != 0) {
        result.backupReason = fsys::systemMessage(backupError);
        // Beside the file, "a.txt" with backup "a.txt.bak" gives ".bak"; a path in a backup folder
        // is kept whole.
        if (backup.dir)
            result.backupAt = backupPath;
        else
            result.backupSuffix = backupPath.substr(file.path.size());
        observer.backupSkipped(text::backupSkippedText(text::shownPath(backupPath), result.backupReason));
    }
    return result;
}

} // namespace sorvane::run
