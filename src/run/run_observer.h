#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorvane::run {

class RunError;

// The backup of a changed file, as the run tells it.
struct ChangedBackup {
    // With a backup folder: where the file's backup is; empty otherwise, and
    // when no new backup copy was made.
    std::string at;
    // No new backup copy could be made (the file is changed all the same):
    // the backup's path and the system's reason; empty otherwise. The same
    // change comes as backupSkipped too.
    std::string notMade;
    std::string whyNotMade;
};

// What a run shows while it goes on: every front end watches the run through
// one of these. Each call has a default that shows nothing, except setStatus.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The status line's text (UTF-8; paths inside it keep their bytes).
    virtual void setStatus(const std::string& text) = 0;
    // `done` of the run's `total` files have been processed.
    virtual void progress(std::size_t /*done*/, std::size_t /*total*/) {}
    // Lets the window handle its pending input; returns without waiting.
    virtual void yieldToWindow() {}

    // A file of a tree was found by the walk; only asked for while
    // showsFilesFound (a path is made for each file).
    virtual void fileFound(const std::string& /*path*/) {}
    virtual bool showsFilesFound() const { return true; }
    // A link in a tree that the run does not follow (the link rules refused it).
    virtual void linkPassedOver(const std::string& /*path*/) {}
    // A file or folder reached through another user's link that is not that
    // user's own: passed over, as that user could not change it either.
    virtual void notLinkOwners(const std::string& /*path*/) {}

    // A file lost its mark; `named` when the step that took it was a named
    // file's rather than a tree's. A named file's change also comes as a
    // status text. `otherNames`: how many other names (hard links) it had,
    // which keep the old content. `backup`: what became of its backup.
    virtual void markRemoved(const std::string& /*path*/, bool /*named*/, std::uint64_t /*otherNames*/,
                             const ChangedBackup& /*backup*/)
    {
    }
    // RunSetup::toUtf8: a file that began with the mark of `markName` ("UTF-16
    // LE", ...) was rewritten as UTF-8 without a mark; the rest as for
    // markRemoved.
    virtual void madeUtf8(const std::string& /*path*/, bool /*named*/, const std::string& /*markName*/,
                          std::uint64_t /*otherNames*/, const ChangedBackup& /*backup*/)
    {
    }
    // RunSetup::toUtf8: the bytes of a file after its mark of `markName` are
    // not text in that form, from the byte at `offset` (of the file) on; it
    // is left as it is.
    virtual void notTextInItsForm(const std::string& /*path*/, const std::string& /*markName*/,
                                  std::uint64_t /*offset*/)
    {
    }
    // A file begins with the mark and keeps it: its .editorconfig settings
    // ask for it (RunSetup::editorConfig).
    virtual void markKept(const std::string& /*path*/) {}
    // Check mode: a file begins with the mark.
    virtual void markFound(const std::string& /*path*/) {}
    // Check mode: a file begins with the byte order mark of another encoding
    // ("UTF-16 LE", ...) and is left alone.
    virtual void otherMarkFound(const std::string& /*path*/, const std::string& /*markName*/) {}

    // removeBackups, listBackups: `backup` is the run's backup of `path`, and
    // was removed when `removed` is set.
    virtual void backupFound(const std::string& /*path*/, const std::string& /*backup*/, bool /*removed*/) {}
    // removeBackups, listBackups: what stands under the backup's name of
    // `path` is not its backup, and is left alone.
    virtual void notABackup(const std::string& /*path*/, const std::string& /*backup*/) {}
    // restore, listRestore: `path` got (or would get) the bytes of its
    // backup `backup` back, `restored` telling which.
    virtual void restoreFound(const std::string& /*path*/, const std::string& /*backup*/, bool /*restored*/)
    {
    }
    // restore, listRestore: `path` and what stands under its backup's name
    // `backup` are left alone: the file changed since, is a link, or that is
    // not its backup.
    virtual void notRestored(const std::string& /*path*/, const std::string& /*backup*/) {}
    // The backup modes: what stands under the backup's name of `path` begins
    // with the mark but does not hold `path`'s bytes after it: the backup of
    // an older `path`, which changed since. Both are left alone.
    virtual void backupOutdated(const std::string& /*path*/, const std::string& /*backup*/) {}

    // A pattern of the types took no file in any named tree (told once the
    // trees are walked, when a tree was named).
    virtual void typeUnmatched(const std::string& /*pattern*/) {}

    // A file was changed without a new backup copy; `warning` says which and why.
    virtual void backupSkipped(const std::string& /*warning*/) {}
    // With keep-going: a file failed; `error` names it and the reason.
    virtual void fileFailed(const RunError& /*error*/) {}
    // A file could not be read (it is passed over); `reason` is the system's.
    virtual void fileUnreadable(const std::string& /*path*/, const std::string& /*reason*/) {}
    // A file begins with the mark and is too large to change (2^31 - 1 bytes
    // or more): left as it is (check mode: it would be).
    virtual void fileTooLarge(const std::string& /*path*/) {}
    // Check mode: a marked file is read-only, and a run would stop at it.
    virtual void markedReadOnly(const std::string& /*path*/) {}
    // A folder of a tree could not be opened or read: what lies below it was
    // not looked at. `reason` is the system's.
    virtual void folderUnreadable(const std::string& /*path*/, const std::string& /*reason*/) {}
};

} // namespace sorvane::run
