#include "run/mark_removal.h"

#include "fileops/remove_bom.h"
#include "run/encoding.h"
#include "run/error_display.h"
#include "run/texts.h"

namespace sorvane::run {

bool TakenFiles::takeFirstTime(const fsys::FileServices& services, const fsys::FileRef& file)
{
    const std::optional<fsys::EntryId> entry = services.realEntry(file);
    return !entry || taken_.insert(*entry).second;
}

std::string unreadableNoted(RunWindow& window, const std::string& path, int readError)
{
    const std::string reason = fsys::systemMessage(readError);
    window.fileUnreadable(path, reason);
    return text::unreadableText(text::loggedPath(path), reason, text::In::sourceLanguage);
}

MarkRemoval removeMark(RunWindow& window, const fsys::FileRef& file, fsys::Head head, int readError,
                       fsys::ModTime modTime, TakenFiles& taken)
{
    std::string backup;
    int backupError = 0;
    MarkRemoval result;
    if (head == fsys::Head::unreadable)
        result.unreadableWarning = unreadableNoted(window, file.path, readError);
    else if (head == fsys::Head::matches && !taken.takeFirstTime(window.fileServices(), file))
        head = fsys::Head::differs; // changed already, through another name: only looked at
    result.changed = fileops::removeBomAfterHead(
        window.fileServices(), file, head, window.backupChecked(), window.backupExtText(),
        [&window] { window.yieldToWindow(); }, modTime,
        [&](const std::string& name, int error) {
            backup = name;
            backupError = error;
        },
        &result.otherNames);
    if (result.changed && backupError != 0) {
        const std::string reason = fsys::systemMessage(backupError);
        window.backupSkipped(text::backupSkippedText(text::shownPath(backup), reason));
        result.skippedWarning =
            text::backupSkippedText(text::loggedPath(backup), reason, text::In::sourceLanguage);
    }
    return result;
}

bool reportedAndGoingOn(RunWindow& window, ReportLog* report, const std::string& path,
                        const fsys::IoError& failure)
{
    if (!window.keepGoing())
        return false;
    const RunError error(text::kFileErrorPrefix, path, failure.path(), fsys::systemMessage(failure.code()));
    if (report)
        report->line(text::errorLogLine(error));
    window.fileFailed(error);
    return true;
}

} // namespace sorvane::run
