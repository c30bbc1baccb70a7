/*
 * Carries out the change of one file and gathers its outcome in a MarkRemoval. Removal in one go,
 * removal in steps and conversion to UTF-8 work alike: the file is entered in the caller's
 * TakenFiles, the fileops change runs with a callback that notes a skipped backup, and tellChange
 * turns that note into result fields and an observer message. One TakenFiles has to serve the
 * whole run, since it is the only memory of files met under another name.
 */
#include "run/mark_removal.h"

#include "fileops/remove_bom.h"
#include "fileops/to_utf8.h"
#include "fsys/io_error.h"
#include "text/encoding.h"
#include "text/texts.h"

namespace sorvane::run {

bool TakenFiles::takeFirstTime(const fsys::FileServices& services, const fsys::FileRef& file)
{
    return take(services.realEntry(file));
}

bool TakenFiles::takeOpenedFirstTime(const fsys::FileServices& services, const fsys::OpenFile& open)
{
    return take(services.openedEntry(open));
}

bool TakenFiles::take(const std::optional<fsys::EntryId>& entry)
{
    // An entry that could not be found counts as new and is not remembered, so asking again gives
    // true again. Otherwise insert does both the test and the marking: true the first time, false
    // for a repeat.
    return !entry || taken_.insert(*entry).second;
}

namespace {

// Tells what the observer hears of a change at once: a file too large, a
// backup copy that could not be made.
void tellChange(RunObserver& observer, const fsys::FileRef& file, const BackupChoice& backup,
                const std::string& backupPath, int backupError, MarkRemoval& result)
{
    if (result.tooLarge)
        observer.fileTooLarge(file.path);
    // A skipped backup matters only if the file was changed after all; an error noted for a change
    // that did not happen is dropped here.
    if (result.changed && backupError != 0) {
        result.backupReason = fsys::systemMessage(backupError);
        if (backup.dir)
            result.backupAt = backupPath;
        else
            result.backupSuffix = backupPath.substr(file.path.size());
        // Without a backup folder the suffix is cut by length, so backupPath has to begin with the
        // file's path: "d/a.txt" with "d/a.txt.bak" leaves ".bak".
        observer.backupSkipped(text::backupSkippedText(text::shownPath(backupPath), result.backupReason));
    }
}

// `steps`, taking the file in `taken` once it is opened.
fileops::ChangeSteps takenOnce(fileops::ChangeSteps steps, const fsys::FileServices& services,
                               TakenFiles& taken)
{
    // The hook holds references, so the services and the taken set must outlive the steps.
    steps.firstTime = [&services, &taken](const fsys::OpenFile& open) {
        return taken.takeOpenedFirstTime(services, open);
    };
    return steps;
}

} // namespace

MarkRemoval removeMark(const fsys::FileServices& services, RunObserver& observer, const fsys::FileRef& file,
                       fsys::Head head, int readError, const BackupChoice& backup, TakenFiles& taken)
{
    std::string backupPath;
    int backupError = 0;
    MarkRemoval result;
    // An unreadable file is not entered in the taken set, nor is one whose head differs; only a
    // match is.
    if (head == fsys::Head::unreadable) {
        result.unreadableReason = fsys::systemMessage(readError);
        observer.fileUnreadable(file.path, result.unreadableReason);
    } else if (head == fsys::Head::matches && !taken.takeFirstTime(services, file)) {
        head = fsys::Head::differs; // changed already, through another name: only looked at
    }
    // The callback fills backupPath and backupError during this call, so tellChange can run only
    // after it. If the call throws, no skipped backup is told.
    result.changed = fileops::removeBomAfterHead(
        services, file, head, backup.make, backup.extension, [&observer] { observer.yieldToWindow(); },
        backup.modTime,
        [&](const std::string& name, int error) {
            backupPath = name;
            backupError = error;
        },
        &result.otherNames, backup.dir, &result.backupAt, &result.tooLarge, &result.notWrittenOut);
    tellChange(observer, file, backup, backupPath, backupError, result);
    return result;
}

// The members are built in the order of their declaration, and change_ comes last because it is
// given file_, steps_ and options_. The callback captures this, which is why the object cannot be
// copied. backup_ is only a reference: the caller's BackupChoice must live as long as this object.
MarkRemovalInSteps::MarkRemovalInSteps(const fsys::FileServices& services, const fsys::FileRef& file,
                                       const BackupChoice& backup, fsys::ChangeBatch& batch,
                                       TakenFiles& taken)
    : file_(file), backup_(backup),
      steps_(takenOnce(fileops::markRemovalSteps(services, file_, backup.modTime), services, taken)),
      skipped_([this](const std::string& name, int error) {
          backupPath_ = name;
          backupError_ = error;
      }),
      options_{backup.make, backup.extension, backup.modTime, skipped_, backup.dir},
      change_(services, file_, steps_, options_, &batch)
{
}

bool MarkRemovalInSteps::stage(RunObserver& observer)
{
    observer.yieldToWindow();
    return change_.stage();
}

MarkRemoval MarkRemovalInSteps::finish(RunObserver& observer)
{
    const fileops::ChangeDone& done = change_.finish();
    MarkRemoval result;
    result.changed = done.changed;
    result.tooLarge = done.tooLarge;
    // Without a change these fields keep their defaults, whatever the steps left in them.
    if (done.changed) {
        result.otherNames = done.otherNames;
        result.backupAt = done.backupAt;
        result.notWrittenOut = done.notWrittenOut;
    }
    tellChange(observer, file_, backup_, backupPath_, backupError_, result);
    return result;
}

MarkRemoval convertMarked(const fsys::FileServices& services, RunObserver& observer,
                          const fsys::FileRef& file, base::UtfForm form, const BackupChoice& backup,
                          TakenFiles& taken)
{
    MarkRemoval result;
    observer.yieldToWindow();
    // The file is taken before the conversion is tried, so one refused as not text stays taken and
    // is not tried again through another name.
    if (!taken.takeFirstTime(services, file))
        return result; // changed already, through another name
    std::string backupPath;
    int backupError = 0;
    const fileops::BackupSkippedFn skipped = [&](const std::string& name, int error) {
        backupPath = name;
        backupError = error;
    };
    const fileops::ChangeOptions options{backup.make, backup.extension, backup.modTime, skipped, backup.dir};
    const fileops::ConversionDone done = fileops::convertToUtf8(services, file, form, options);
    result.changed = done.changed;
    result.tooLarge = done.tooLarge;
    result.otherNames = done.otherNames;
    result.backupAt = done.backupAt;
    result.notWrittenOut = done.notWrittenOut;
    result.notText = done.refused;
    result.faultOffset = done.faultOffset;
    tellChange(observer, file, backup, backupPath, backupError, result);
    return result;
}

} // namespace sorvane::run
