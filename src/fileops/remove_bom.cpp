#include "fileops/remove_bom.h"

#include "fileops/backup_place.h"
#include "fsys/io_error.h"

namespace sorvane::fileops {

namespace {

const std::string kMarkBytes(kMark, kMarkSize);
// The size limit of a head check that only looks: the bytes alone decide.
constexpr std::uint64_t kAnySize = static_cast<std::uint64_t>(-1);

} // namespace

fsys::Head readMarkHead(const fsys::FileServices& services, const fsys::FileRef& file, int* readError)
{
    const fsys::HeadSeen seen = services.headMatches(file, kMarkBytes, kAnySize);
    if (readError)
        *readError = seen.error;
    return seen.head;
}

std::optional<std::string> peekWithMarkHead(const fsys::FileServices& services, const fsys::FileRef& file,
                                            std::size_t count, bool (*matter)(std::string_view bytes),
                                            fsys::Head& head, int* readError)
{
    fsys::BytesAndHead read = services.peekPrefixAndHead(file, count, matter, kMarkBytes, kAnySize);
    head = read.head;
    if (readError)
        *readError = read.error;
    return std::move(read.bytes);
}

bool removeBom(const fsys::FileServices& services, const fsys::FileRef& file, bool makeBackup,
               const std::string& backupExtensionText, const YieldFn& yieldToWindow, fsys::ModTime modTime,
               const BackupSkippedFn& backupSkipped)
{
    return removeBomAfterHead(services, file, readMarkHead(services, file), makeBackup, backupExtensionText,
                              yieldToWindow, modTime, backupSkipped);
}

bool removeBomAfterHead(const fsys::FileServices& services, const fsys::FileRef& file, fsys::Head head,
                        bool makeBackup, const std::string& backupExtensionText, const YieldFn& yieldToWindow,
                        fsys::ModTime modTime, const BackupSkippedFn& backupSkipped,
                        std::uint64_t* otherNames, const fsys::FolderPtr& backupDir, std::string* backupAt,
                        bool* tooLarge)
{
    if (head == fsys::Head::noFile)
        return false;
    yieldToWindow();
    if (head != fsys::Head::matches)
        return false;
    ChangeSteps steps;
    steps.prefix = kMarkBytes;
    steps.rewrite = [&](const fsys::OpenFile& open) {
        return services.dropOpenPrefix(open, kMarkBytes, modTime);
    };
    steps.backupOfNow = [&](const fsys::BackupPlace& place) {
        return services.matchBackup(file, place, kMarkBytes, fsys::BackupStep::look) ==
               fsys::BackupMatch::matches;
    };
    ChangeOptions options{makeBackup, backupExtensionText, modTime, backupSkipped, backupDir};
    const ChangeDone done = changeOpenFile(services, file, steps, options);
    if (tooLarge && done.tooLarge)
        *tooLarge = true;
    if (done.changed && otherNames)
        *otherNames = done.otherNames;
    if (done.changed && backupAt && !done.backupAt.empty())
        *backupAt = done.backupAt;
    return done.changed;
}

ChangeDone changeOpenFile(const fsys::FileServices& services, const fsys::FileRef& file,
                          const ChangeSteps& steps, const ChangeOptions& options)
{
    ChangeDone done;
    std::string backupPath; // as the run shows it
    fsys::CopyMade copy;
    fsys::BackupPlace place;
    // The head check, the backup and the rewrite read the file through one
    // opening: the backup is a copy of the very file rewritten.
    const std::unique_ptr<fsys::OpenFile> open = services.openForChange(file);
    // The head may have been read ahead, and the file changed since (an
    // earlier step of the run may have reached it through a link): a copy is
    // a backup only of a file that begins with the prefix now, and only a
    // file below the size limit is changed.
    const fsys::Head now = services.openHeadMatches(*open, steps.prefix, kAnySize);
    if (now == fsys::Head::unreadable) {
        // A file that cannot be read now is a failed change, as the rewrite
        // would find it: never one passed over.
        const int readError = services.headMatches(file, steps.prefix, kAnySize).error;
        throw fsys::IoError("read", file.path, readError != 0 ? readError : fsys::kErrorNotFound);
    }
    if (now != fsys::Head::matches)
        return done;
    if (!steps.notPrefix.empty() &&
        services.openHeadMatches(*open, steps.notPrefix, kAnySize) == fsys::Head::matches)
        return done; // it begins with a longer prefix now, which names another change
    if (services.openHeadMatches(*open, steps.prefix, kTooLarge) != fsys::Head::matches) {
        done.tooLarge = true;
        return done;
    }
    if (options.makeBackup) {
        if (!backupPlaceOf(services, file, options.backupExtensionText, options.backupDir, place, backupPath))
            copy.whyNot = fsys::kErrorNotFound;
        else
            copy = services.copyOpen(*open, place, options.modTime);
        // A backup left by an earlier run that holds these very bytes (the
        // run ended before the rewrite) keeps the file's content as well.
        if (copy.made || (copy.whyNot == fsys::kErrorExists && services.sameContent(file, place)))
            copy.whyNot = 0;
    }
    int backupError = copy.whyNot;
    // `changedMeanwhile`: the change did not happen because the file was
    // swapped or replaced since it was opened.
    const auto removeMadeCopy = [&](bool changedMeanwhile) {
        if (!copy.made)
            return;
        // Another run over the same file may have found this copy under the
        // backup's name, holding the bytes it would copy, taken it for its
        // own backup and changed the file: that is why this change did not
        // happen. A copy that is the backup of the file as it stands now is
        // that run's only backup, and stays. So is one that still holds the
        // very bytes under the file's name: the other run's rename may be
        // under way, the old file still showing under the name for a moment
        // (asked first: the name goes from the old file to the new one, never
        // back, so one of the two questions sees the other run's change).
        try {
            if (changedMeanwhile && services.sameContent(file, place))
                return;
            if (steps.backupOfNow(place))
                return;
        } catch (const fsys::IoError&) {
            // Not known to be anyone's backup: removed as made for nothing.
        }
        services.removeCopy(file, place, copy.id);
    };
    // A copy made for a change that does not happen is no backup of anything.
    fsys::Rewritten rewritten;
    try {
        rewritten = steps.rewrite(*open);
    } catch (...) {
        removeMadeCopy(false);
        throw;
    }
    if (!rewritten.done) {
        removeMadeCopy(!rewritten.refused);
        done.refused = rewritten.refused;
        return done;
    }
    done.changed = true;
    done.otherNames = rewritten.otherNames;
    if (rewritten.backupLost != 0)
        backupError = rewritten.backupLost; // the copy could not be written out, and went
    if (backupError != 0 && options.backupSkipped)
        options.backupSkipped(backupPath, backupError);
    if (options.makeBackup && options.backupDir && backupError == 0)
        done.backupAt = backupPath;
    return done;
}

bool beginsWithMark(const fsys::FileServices& services, const fsys::FileRef& file)
{
    return services.headMatches(file, kMarkBytes, kTooLarge).head == fsys::Head::matches;
}

ChangeStops changeStops(const fsys::FileServices& services, const fsys::FileRef& file)
{
    const fsys::HeadSeen seen = services.headMatches(file, kMarkBytes, kTooLarge);
    ChangeStops stops;
    stops.tooLarge = seen.head == fsys::Head::differs;
    stops.readOnly = seen.head == fsys::Head::matches && seen.readOnly;
    return stops;
}

} // namespace sorvane::fileops
