#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/utf_forms.h"
#include "fileops/change_in_steps.h"
#include "fsys/file_services.h"
#include "run/run_observer.h"

namespace sorvane::run {

struct MarkRemoval {
    bool changed = false;
    // When the file was changed without a new backup copy: the backup's path
    // after the file's own ("<path><backupSuffix>") and the system's reason;
    // empty otherwise.
    std::string backupSuffix;
    std::string backupReason;
    // With a backup folder: where the file's backup is, or would have been
    // when backupReason tells why it is not.
    std::string backupAt;
    // When the file could not be read: the system's reason; empty otherwise.
    std::string unreadableReason;
    // The file begins with the mark and is too large to change (told to the
    // observer already).
    bool tooLarge = false;
    // How many other names (hard links) the changed file had: they keep the
    // old content.
    std::uint64_t otherNames = 0;
    // Changed, but a step after the rename failed (its folder written out):
    // the system's error code; the change is told, then the failure.
    int notWrittenOut = 0;
    // convertMarked: the bytes are not text in the form of the mark; the
    // offset of the first bad unit (the file is left as it is).
    bool notText = false;
    std::uint64_t faultOffset = 0;
};

// The files a run has taken for a change. Each is known by the entry that
// really holds it, so a file met through a link beside it and then under its
// own name is changed once, while two hard-linked names stay two files.
class TakenFiles {
public:
    // Whether `file` is met for the first time in this run (also when it can
    // no longer be reached: what happens to it then is for the change to find).
    bool takeFirstTime(const fsys::FileServices& services, const fsys::FileRef& file);
    // The same for the file `open`, opened for its change.
    bool takeOpenedFirstTime(const fsys::FileServices& services, const fsys::OpenFile& open);

private:
    bool take(const std::optional<fsys::EntryId>& entry);

    std::set<fsys::EntryId> taken_;
};

// The backup settings of a change.
struct BackupChoice {
    bool make = true;
    std::string extension;
    fsys::ModTime modTime = fsys::ModTime::fresh;
    fsys::FolderPtr dir; // the backup folder; null: beside each file
};

// removeBom on `file`, whose head check gave `head` (and `readError` for
// Head::unreadable). A file that `taken` has met before is not changed again.
// A backup copy that could not be made, and a file that could not be read,
// are told to `observer` at once. Throws what removeBom throws.
MarkRemoval removeMark(const fsys::FileServices& services, RunObserver& observer, const fsys::FileRef& file,
                       fsys::Head head, int readError, const BackupChoice& backup, TakenFiles& taken);

// removeMark in steps, for a file found marked (the head check matched)
// whose change is one of `batch`: taken in `taken` once opened (one met
// before is only looked at), stage,
// then the batch's steps on change(), then finish, which tells the change
// as removeMark tells it. The file is copied in: the object may outlive the
// caller's FileRef.
class MarkRemovalInSteps {
public:
    MarkRemovalInSteps(const fsys::FileServices& services, const fsys::FileRef& file,
                       const BackupChoice& backup, fsys::ChangeBatch& batch, TakenFiles& taken);
    MarkRemovalInSteps(const MarkRemovalInSteps&) = delete;
    MarkRemovalInSteps& operator=(const MarkRemovalInSteps&) = delete;

    // The change staged (true), or over; throws what removeMark throws.
    // `observer` is only yielded to.
    bool stage(RunObserver& observer);
    bool waits() const { return change_.waits(); }
    fileops::ChangeInSteps& change() { return change_; }
    const fsys::FileRef& file() const { return file_; }
    // What became of the file, the change renamed over when it was staged;
    // throws what removeMark throws.
    MarkRemoval finish(RunObserver& observer);

private:
    const fsys::FileRef file_;
    const BackupChoice& backup_;
    std::string backupPath_;
    int backupError_ = 0;
    const fileops::ChangeSteps steps_;
    const fileops::BackupSkippedFn skipped_;
    const fileops::ChangeOptions options_;
    fileops::ChangeInSteps change_;
};

// The file `file`, found to begin with the mark of `form`, rewritten as
// UTF-8 (fileops::convertToUtf8) with the backup settings of a change, told
// as removeMark tells a change. Throws what removeMark throws.
MarkRemoval convertMarked(const fsys::FileServices& services, RunObserver& observer,
                          const fsys::FileRef& file, base::UtfForm form, const BackupChoice& backup,
                          TakenFiles& taken);

} // namespace sorvane::run
