#include "fileops/remove_bom.h"

#include "fileops/backup_place.h"
#include "fsys/io_error.h"

namespace sorvane::fileops {

namespace {

const std::string kMarkBytes(kMark, kMarkSize);

} // namespace

fsys::Head readMarkHead(const fsys::FileServices& services, const fsys::FileRef& file, int* readError)
{
    const fsys::HeadSeen seen = services.headMatches(file, kMarkBytes, kTooLarge);
    if (readError)
        *readError = seen.error;
    return seen.head;
}

std::optional<std::string> peekWithMarkHead(const fsys::FileServices& services, const fsys::FileRef& file,
                                            std::size_t count, bool (*matter)(std::string_view bytes),
                                            fsys::Head& head, int* readError)
{
    fsys::BytesAndHead read = services.peekPrefixAndHead(file, count, matter, kMarkBytes, kTooLarge);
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
                        std::uint64_t* otherNames, const fsys::FolderPtr& backupDir, std::string* backupAt)
{
    if (head == fsys::Head::noFile)
        return false;
    yieldToWindow();
    if (head != fsys::Head::matches)
        return false;
    std::string backupPath; // as the run shows it
    fsys::CopyMade copy;
    fsys::BackupPlace place;
    // The head check, the backup and the rewrite read the file through one
    // opening: the backup is a copy of the very file rewritten.
    const std::unique_ptr<fsys::OpenFile> open = services.openForChange(file);
    if (makeBackup) {
        // The head may have been read ahead, and the file changed since (an
        // earlier step of the run may have reached it through a link): a copy
        // is a backup only of a file that begins with the mark now.
        if (services.openHeadMatches(*open, kMarkBytes, kTooLarge) != fsys::Head::matches)
            return false;
        if (!backupPlaceOf(services, file, backupExtensionText, backupDir, place, backupPath))
            copy.whyNot = fsys::kErrorNotFound;
        else
            copy = services.copyOpen(*open, place, modTime);
        // A backup left by an earlier run that holds these very bytes (the
        // run ended before the rewrite) keeps the file's content as well.
        if (copy.made || (copy.whyNot == fsys::kErrorExists && services.sameContent(file, place)))
            copy.whyNot = 0;
    }
    const int backupError = copy.whyNot;
    const auto removeMadeCopy = [&] {
        if (copy.made)
            services.removeCopy(file, place, copy.id);
    };
    // A copy made for a change that does not happen is no backup of anything.
    fsys::Rewritten rewritten;
    try {
        rewritten = services.dropOpenPrefix(*open, kMarkBytes, modTime);
    } catch (...) {
        removeMadeCopy();
        throw;
    }
    if (!rewritten.done) {
        removeMadeCopy();
        return false;
    }
    if (otherNames)
        *otherNames = rewritten.otherNames;
    if (backupError != 0 && backupSkipped)
        backupSkipped(backupPath, backupError);
    if (makeBackup && backupDir && backupError == 0 && backupAt)
        *backupAt = backupPath;
    return true;
}

bool beginsWithMark(const fsys::FileServices& services, const fsys::FileRef& file)
{
    return readMarkHead(services, file) == fsys::Head::matches;
}

} // namespace sorvane::fileops
