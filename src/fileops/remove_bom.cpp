/*
 * Finds the UTF-8 mark at the start of a file and has the file rewritten without it. A removal
 * goes from a head check, through the yield to the window, to changeOpenFile, which is driven by a
 * ChangeSteps saying what prefix to confirm and how to rewrite. The head may be read earlier and
 * handed in, since it only decides whether the change is tried. Further results go back through
 * optional pointers, which may be null.
 */
#include "fileops/remove_bom.h"

#include "fileops/change_in_steps.h"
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
                                            fsys::Head& head, bool& readOnly, int* readError)
{
    fsys::BytesAndHead read = services.peekPrefixAndHead(file, count, matter, kMarkBytes, kTooLarge);
    head = read.head;
    readOnly = read.readOnly;
    if (readError)
        *readError = read.error;
    // A plain return does not move a member out of a local, so without the move the bytes would be
    // copied.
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
                        bool* tooLarge, int* notWrittenOut)
{
    if (head == fsys::Head::noFile)
        return false;
    // Comes after the noFile test but before the match test, so an unreadable or unmarked file
    // still yields once.
    yieldToWindow();
    if (head != fsys::Head::matches)
        return false;
    const ChangeSteps steps = markRemovalSteps(services, file, modTime);
    // Holds references to the extension text, the callback and the backup folder, so it must not
    // outlive this call.
    ChangeOptions options{makeBackup, backupExtensionText, modTime, backupSkipped, backupDir};
    const ChangeDone done = changeOpenFile(services, file, steps, options);
    // Only ever set to true: a caller that reuses its flag for several files must clear it between
    // them.
    if (tooLarge && done.tooLarge)
        *tooLarge = true;
    if (done.changed && otherNames)
        *otherNames = done.otherNames;
    if (done.changed && backupAt && !done.backupAt.empty())
        *backupAt = done.backupAt;
    if (done.changed && notWrittenOut)
        *notWrittenOut = done.notWrittenOut;
    return done.changed;
}

ChangeSteps markRemovalSteps(const fsys::FileServices& services, const fsys::FileRef& file,
                             fsys::ModTime modTime)
{
    ChangeSteps steps;
    steps.prefix = kMarkBytes;
    // Copies modTime but refers to services, as the next lambda also does to file: both must
    // outlive the returned steps.
    steps.rewrite = [&services, modTime](const fsys::OpenFile& open) {
        return services.dropOpenPrefix(open, kMarkBytes, modTime);
    };
    steps.backupOfNow = [&services, &file](const fsys::BackupPlace& place) {
        return services.matchBackup(file, place, kMarkBytes, fsys::BackupStep::look) ==
               fsys::BackupMatch::matches;
    };
    return steps;
}

ChangeDone changeOpenFile(const fsys::FileServices& services, const fsys::FileRef& file,
                          const ChangeSteps& steps, const ChangeOptions& options)
{
    ChangeInSteps change(services, file, steps, options);
    change.stage();
    return change.finish();
}

bool beginsWithMark(const fsys::FileServices& services, const fsys::FileRef& file)
{
    // With the limit kTooLarge a marked file of 2147483647 bytes or more gives false here, though
    // readMarkHead can report a match for it.
    return services.headMatches(file, kMarkBytes, kTooLarge).head == fsys::Head::matches;
}

} // namespace sorvane::fileops
